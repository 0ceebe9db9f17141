// The engine's identification and options: the reply to "uci" and the
// setoption handlers.
#pragma once

#include <cstdint>
#include <string_view>

// What the id lines and UCI_EngineAbout name.
inline constexpr const char* VANTOR_RELEASE = "1.0";
inline constexpr const char* VANTOR_AUTHOR = "the Vantor developers";
inline constexpr const char* VANTOR_ADDRESS = "https://vantor.example/";

// Bounds of the Hash option in MB (as advertised).
inline constexpr std::int32_t HASH_MB_MIN = 2;
inline constexpr std::int32_t HASH_MB_MAX = 4096;

// Sends the two id lines, the 26 option lines and "uciok".
void send_uci_reply();

// Runs the first setoption handler whose prefix the line begins with and
// returns true; false, doing nothing, when none matches (other names,
// other capitals, values not on the list).
bool run_setoption(std::string_view line);
