// Model files "*.qsf": the current model and, when there is one, the experiment copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQueuingSystem;

enum class LoadResult {
    Ok,
    CannotOpen, // the file cannot be opened for reading
    ReadError,  // the file is damaged or not a model file
};

// Writes a whole file safely: the bytes go to an unnamed file (a named temporary one where the
// system has none) beside path that replaces path only once everything was written and flushed,
// so a failed or killed save never destroys the previous file nor leaves half of a new one. A
// symbolic link is kept and its target replaced; the old file's permissions, and its owner and
// group where allowed, are kept. Returns false when the file cannot be written, also when path
// exists but the user may not write it (it is then left as it was). bytes is called only once
// the target is known to be writable, so nothing is made for a file that would be refused.
// On failure, systemError (when given) gets the system's error number of the step that failed
// (ENOSPC, EROFS, EACCES...), or EISDIR / EINVAL for a path that names no regular file.
bool SaveFileBytes(const std::string& path, const std::function<std::vector<uint8_t>()>& bytes,
                   int* systemError = nullptr);

// Writes the model and, when experimentCopy is not null, the experiment copy, by SaveFileBytes.
// Saving may create missing histograms with their defaults, hence the non-const models.
bool SaveModelFile(const std::string& path, CQueuingSystem& model, CQueuingSystem* experimentCopy,
                   int* systemError = nullptr);

// Reads a model file. On Ok, model holds the model read and experimentCopy the experiment copy
// (null when the file has none or its copy was damaged). On any other result both stay unchanged.
LoadResult LoadModelFile(const std::string& path, std::unique_ptr<CQueuingSystem>& model,
                         std::unique_ptr<CQueuingSystem>& experimentCopy);

// The bytes of a file that may be a model file: Ok, CannotOpen, or ReadError for a file that is
// too big to be one or cannot be read through. The bytes themselves are not checked.
LoadResult ReadModelFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// The bytes of a model file, as SaveModelFile writes them.
std::vector<uint8_t> WriteModelBytes(CQueuingSystem& model, CQueuingSystem* experimentCopy);
// Reads the bytes of a model file (Ok or ReadError), with the outcome of LoadModelFile.
LoadResult ReadModelBytes(const uint8_t* data, size_t size, std::unique_ptr<CQueuingSystem>& model,
                          std::unique_ptr<CQueuingSystem>& experimentCopy);

// Gives every object whose x or y is 0 (never placed) a position, as opening a model does before
// its first drawing, in the program and in smo-run alike: in object order, x then y, each
// max(1, trunc(u * 500)) of the next value u of the random source (RandomUniform). A position
// is never 0, so a placed object is never placed again. Objects with both set draw nothing.
void PlaceUnplacedObjects(CQueuingSystem& model);

// The main window's messages for the file failures (caption "Ошибка").
std::string CannotOpenForReadingMessage(const std::string& path);
std::string ReadErrorMessage(const std::string& path);
std::string CannotOpenForWritingMessage(const std::string& path);
// Why a save failed, from the system's error number SaveModelFile gave: the message for a file
// that cannot be opened for writing, or one for a file that could not be written in full (no
// space left, a quota, a size limit, an input-output error), and the cause on a line of its own.
std::string SaveFailedMessage(const std::string& path, int systemError);
