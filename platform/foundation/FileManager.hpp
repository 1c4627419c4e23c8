// The file manager: existence, kinds and attributes of file-system entries,
// folder creation and listing, links, moves and removals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Object.hpp"

namespace ns {

class Array;
class Dictionary;
class Error;
class URL;

// Attribute keys and file types of attributesOfItemAtPath.
inline constexpr std::u16string_view NSFileSize = u"NSFileSize";
inline constexpr std::u16string_view NSFileType = u"NSFileType";
inline constexpr std::u16string_view NSFileModificationDate = u"NSFileModificationDate";
inline constexpr std::u16string_view NSFilePosixPermissions = u"NSFilePosixPermissions";
inline constexpr std::u16string_view NSFileTypeRegular = u"NSFileTypeRegular";
inline constexpr std::u16string_view NSFileTypeDirectory = u"NSFileTypeDirectory";
inline constexpr std::u16string_view NSFileTypeSymbolicLink = u"NSFileTypeSymbolicLink";
inline constexpr std::u16string_view NSFileTypeCharacterSpecial = u"NSFileTypeCharacterSpecial";
inline constexpr std::u16string_view NSFileTypeBlockSpecial = u"NSFileTypeBlockSpecial";
inline constexpr std::u16string_view NSFileTypeSocket = u"NSFileTypeSocket";
inline constexpr std::u16string_view NSFileTypeUnknown = u"NSFileTypeUnknown";

// Codes of the Cocoa error domain for failed file operations. Each such error
// carries the path under "NSFilePath" and the system's own error (domain
// NSPOSIXErrorDomain, errno as the code) under "NSUnderlyingError".
inline constexpr long NSFileNoSuchFileError = 4;
inline constexpr long NSFileReadUnknownError = 256;
inline constexpr long NSFileReadNoPermissionError = 257;
inline constexpr long NSFileReadInvalidFileNameError = 258;
inline constexpr long NSFileReadNoSuchFileError = 260;
inline constexpr long NSFileWriteUnknownError = 512;
inline constexpr long NSFileWriteNoPermissionError = 513;
inline constexpr long NSFileWriteInvalidFileNameError = 514;
inline constexpr long NSFileWriteFileExistsError = 516;
inline constexpr long NSFileWriteUnsupportedSchemeError = 518;
inline constexpr long NSFileWriteOutOfSpaceError = 640;
inline constexpr long NSFileWriteVolumeReadOnlyError = 642;

// The bytes the system calls take for path: its UTF-8 form, with each lone
// surrogate U+DC80 to U+DCFF back as the byte it stands for (see
// String::withFileSystemRepresentation), so a name read from the file system
// reaches it again exactly as it is stored. Absent for an absent path and
// for one no C path can carry (a U+0000 or another unpaired surrogate
// inside), so that such a path never names some other file.
std::optional<std::string> fileSystemRepresentation(const Ref<String>& path);

class FileManager final : public Object {
public:
    static Ref<FileManager> defaultManager();

    // Follows links; *isDirectory (when asked for) tells whether it is a folder.
    bool fileExistsAtPath(const Ref<String>& path, bool* isDirectory = nullptr) const;
    bool isReadableFileAtPath(const Ref<String>& path) const;
    bool isWritableFileAtPath(const Ref<String>& path) const;
    // The entry itself, without following a final link: NSFileSize,
    // NSFileType, NSFileModificationDate, NSFilePosixPermissions. Absent
    // when it cannot be examined.
    Ref<Dictionary> attributesOfItemAtPath(const Ref<String>& path, Ref<Error>* error = nullptr) const;
    // The size recorded for the entry (lstat); 0 when it cannot be examined.
    std::uint64_t sizeOfItemAtPath(const Ref<String>& path) const;

    // Creates the missing folders on the way when withIntermediateDirectories
    // is set; an existing folder is then a success. NSFilePosixPermissions in
    // attributes sets the mode of every folder created.
    bool createDirectoryAtPath(const Ref<String>& path, bool withIntermediateDirectories,
                               const Ref<Dictionary>& attributes, Ref<Error>* error = nullptr) const;
    bool createDirectoryAtURL(const Ref<URL>& url, bool withIntermediateDirectories, const Ref<Dictionary>& attributes,
                              Ref<Error>* error = nullptr) const;
    // The names in a folder, without "." and "..", hidden ones included, in
    // the order the system lists them, each as String::withFileSystemRepresentation
    // makes it from the name's bytes.
    Ref<Array> contentsOfDirectoryAtPath(const Ref<String>& path, Ref<Error>* error = nullptr) const;
    // Every entry below the folder at every depth, as a path relative to it
    // (sub/file.txt), a folder's own entry before its contents, in the order
    // the system lists each folder. A link inside the tree is listed, not
    // followed; path itself may be a link to a folder. A folder inside that
    // cannot be read is listed without its contents. Any depth and any path
    // length are listed whole.
    Ref<Array> subpathsOfDirectoryAtPath(const Ref<String>& path, Ref<Error>* error = nullptr) const;
    bool createSymbolicLinkAtPath(const Ref<String>& path, const Ref<String>& destination,
                                  Ref<Error>* error = nullptr) const;
    Ref<String> destinationOfSymbolicLinkAtPath(const Ref<String>& path, Ref<Error>* error = nullptr) const;
    // A folder goes with everything inside it; links are removed, not followed.
    bool removeItemAtPath(const Ref<String>& path, Ref<Error>* error = nullptr) const;
    // Renames within one file system; an existing destination is an error
    // (NSFileWriteFileExistsError), never replaced.
    bool moveItemAtPath(const Ref<String>& source, const Ref<String>& destination, Ref<Error>* error = nullptr) const;
    Ref<String> currentDirectoryPath() const;
    // The path text for bytes in the file-system representation, as
    // String::withFileSystemRepresentation makes it; absent only for absent
    // bytes.
    Ref<String> stringWithFileSystemRepresentation(const char* bytes, std::size_t length) const;

    std::string_view className() const override;
};

}  // namespace ns
