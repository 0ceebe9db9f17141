// The search bench's --root mode: one whole search by the root search and
// its report. argv[0] is "--root", the options follow.
#pragma once

int search_root_main(int argc, char** argv);
