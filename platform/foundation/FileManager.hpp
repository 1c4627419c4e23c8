// The file manager: existence, kinds and attributes of file-system entries,
// folder creation and listing, links, moves and removals.
#pragma once

#include <cstdint>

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
inline constexpr std::u16string_view NSFileTypeUnknown = u"NSFileTypeUnknown";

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

    bool createDirectoryAtPath(const Ref<String>& path, bool withIntermediateDirectories,
                               const Ref<Dictionary>& attributes, Ref<Error>* error = nullptr) const;
    bool createDirectoryAtURL(const Ref<URL>& url, bool withIntermediateDirectories, const Ref<Dictionary>& attributes,
                              Ref<Error>* error = nullptr) const;
    // The names in a folder, without "." and "..", hidden ones included.
    Ref<Array> contentsOfDirectoryAtPath(const Ref<String>& path, Ref<Error>* error = nullptr) const;
    bool createSymbolicLinkAtPath(const Ref<String>& path, const Ref<String>& destination,
                                  Ref<Error>* error = nullptr) const;
    Ref<String> destinationOfSymbolicLinkAtPath(const Ref<String>& path, Ref<Error>* error = nullptr) const;
    bool removeItemAtPath(const Ref<String>& path, Ref<Error>* error = nullptr) const;
    bool moveItemAtPath(const Ref<String>& source, const Ref<String>& destination, Ref<Error>* error = nullptr) const;
    Ref<String> currentDirectoryPath() const;
    // The path text for bytes in the file-system representation (UTF-8).
    Ref<String> stringWithFileSystemRepresentation(const char* bytes, std::size_t length) const;

    std::string_view className() const override;
};

}  // namespace ns
