#pragma once
#include <cstdint>
#include <string>

class QWidget;

// Opens FileName as a container and lets the user extract one of its streams of the media
// category QuovaMediaType into a file (the stream window). On the window's OK, FileNameOut is
// the written file, SaveFolder its folder and Partial tells a copy cancelled half-way;
// otherwise Canceled is set. False when the container could not be opened or holds no stream.
// LibraryFolder holds the demultiplexer libraries (empty: the program's folder).
bool LoadFileForDemux(const std::string& FileName, int32_t QuovaMediaType, std::string& FileNameOut, bool& Canceled,
                      std::string& SaveFolder, bool& Partial, QWidget* Parent = nullptr,
                      const std::string& LibraryFolder = "");
