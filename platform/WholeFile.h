#pragma once
// Whole-file reads and writes with the failure described in words: the documents and the
// exports are built in memory and reach the disk in one piece. Any thread; no shared state.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads the whole file into bytes; on failure error names the file and the system's reason.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Creates or truncates the file and writes bytes into it; every failed create, write or close
// is reported in error.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// Writes bytes to a temporary file in the same folder and renames it over path, so a failed
// save leaves the old file as it was.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes, std::string& error);
