// A file of the tape opened for reading only when it is a regular file: a
// pipe or a device named as an image or a listing would hold the run
// waiting for a writer, or never end. It is opened without waiting and
// checked through the open file, so that what is read is what was checked.
#ifndef KESTRIX_TAPE_REGULAR_FILE_H_
#define KESTRIX_TAPE_REGULAR_FILE_H_

#include <cstdio>
#include <string>

#include "image_index.h"

namespace tape {

// The file open for reading, or null with the reason in `why`; `stamp`,
// when given, takes the file's size and modification time.
std::FILE* OpenRegularFile(const char* name, std::string& why,
                           ImageStamp* stamp = nullptr);
#ifdef _WIN32
// The same for a name in the system's own wide characters.
std::FILE* OpenRegularFile(const wchar_t* name, std::string& why,
                           ImageStamp* stamp = nullptr);
#endif

}  // namespace tape

#endif  // KESTRIX_TAPE_REGULAR_FILE_H_
