#pragma once
#include <string>

// Whether any container probe knows the file (TS, PS, MP4/QuickTime, AVI, WAVE, MXF): the plug-in
// then validates the AAC streams inside it rather than the file as one elementary stream.
bool IsContainerFile(const std::string& FileName);
