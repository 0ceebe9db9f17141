// STAND-IN until the root search lands.
#pragma once
void report_best_move();
