/*
 * Creates a uniquely named directory through mkdtemp, writes files below it with chosen
 * permissions, and removes the whole tree when the object is destroyed.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace lumra::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& parent) {
    // mkdtemp replaces the trailing X characters in place, so the string's own buffer receives the
    // created name.
    std::string pattern = (parent / "lumra-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    // A destructor must not throw, so a failed removal stays silent in the error code.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::write(const std::string& relative, const std::string& content,
                           bool executable) const {
    const std::filesystem::path file = std::filesystem::path(m_path) / relative;
    std::filesystem::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
    }
    using std::filesystem::perms;
    // Executable files get owner read, write and execute plus read for group and others; others
    // are owner read-write only.
    std::filesystem::permissions(file, executable ? perms::owner_all | perms::group_read |
                                                        perms::others_read
                                                  : perms::owner_read | perms::owner_write);
    return file.string();
}

bool TempDir::exists(const std::string& relative) const {
    return std::filesystem::exists(std::filesystem::path(m_path) / relative);
}

} // namespace lumra::test
