// Reading a whole input file (or standard input for "-") for the import.
#pragma once

#include <string>

// False with error set ("PATH: No such file or directory", ...) when it cannot be read.
bool readInputFile(const std::string& path, std::string& bytes, std::string& error);
