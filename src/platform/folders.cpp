/*
 * Works out the folders the client uses from environment overrides, the executable's place and the
 * user's data folder, and checks that the runtime folder is private to the user. FindClientFolders
 * picks the installed or the build-tree layout; ThisClientsFolders and ThisPicturePack call it
 * with different program folders.
 */
#include "platform.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vantrel::platform {

namespace {

// An empty variable counts as unset. The user id in the fallback name keeps users of a shared
// temporary folder apart, as in vantrel-1000.
std::filesystem::path DefaultRuntimeDir() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg != '\0')
        return std::filesystem::path(xdg) / "vantrel";
    return std::filesystem::temp_directory_path() / ("vantrel-" + std::to_string(::getuid()));
}

// The folder holds endpoints that accept window messages, so nobody else may reach into it.
FolderFault MakePrivateFolder(const std::filesystem::path& dir) {
    std::error_code ec;
    // The error is not read: lstat below finds what is really there, so a plain file in the way
    // gives kNotAFolder, not kCannotCreate.
    std::filesystem::create_directories(dir, ec);
    struct stat info {};
    // lstat looks at a link itself; stat would follow it, and the symbolic-link test could never
    // match.
    if (::lstat(dir.c_str(), &info) != 0) return FolderFault::kCannotCreate;
    if (S_ISLNK(info.st_mode)) return FolderFault::kSymbolicLink;
    if (!S_ISDIR(info.st_mode)) return FolderFault::kNotAFolder;
    if (info.st_uid != ::getuid()) return FolderFault::kOtherOwner;
    // Comes after the owner test, so only a folder of this user is changed. One made as 0755 under
    // umask 022 is narrowed to 0700 here.
    if ((info.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
        return FolderFault::kNotPrivate;
    return FolderFault::kNone;
}

} // namespace

FolderCheck CheckRuntimeDir() {
    const char* override = std::getenv("VANTREL_RUNTIME_DIR");
    std::filesystem::path dir = (override != nullptr && *override != '\0')
                                    ? std::filesystem::path(override)
                                    : DefaultRuntimeDir();
    const FolderFault fault = MakePrivateFolder(dir);
    return {std::move(dir), fault};
}

std::filesystem::path RuntimeDir() {
    FolderCheck check = CheckRuntimeDir();
    return check.fault == FolderFault::kNone ? std::move(check.path) : std::filesystem::path();
}

std::filesystem::path ProgramDir() {
    if (const char* override = std::getenv("VANTREL_PROGRAM_DIR");
        override != nullptr && *override != '\0')
        return std::filesystem::path(override);
    return ExecutableDir();
}

std::filesystem::path ExecutableDir() {
    std::error_code ec;
    // The kernel's link names the real file even when the program was started through a symbolic
    // link. The fallback needs a living QCoreApplication.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path();
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
}

std::filesystem::path UserDataDir() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return std::filesystem::path(base.toStdString()) / "vantrel";
}

ClientFolders FindClientFolders(const std::filesystem::path& program,
                                const std::filesystem::path& userData) {
    const std::filesystem::path up = (program / "..").lexically_normal();
    const std::filesystem::path shared = up / "share" / "vantrel";
    std::error_code ec;
    // The presence of share/vantrel alone picks the layout: program folder /usr/bin looks for
    // /usr/share/vantrel. A failed look-up counts as absent and throws nothing.
    if (std::filesystem::is_directory(shared, ec)) {
        const std::filesystem::path own = userData / "chat.txt";
        return {.sounds = shared / "common",
                .phrases = std::filesystem::exists(own, ec) ? own : shared / "chat.txt",
                .records = userData,
                .userData = userData,
                .soundModule = up / "lib" / "vantrel" / kSoundModuleFile,
                .webModule = up / "lib" / "vantrel" / kWebModuleFile,
                .pictures = shared / kPicturePackFile};
    }
    return {.sounds = up / "common",
            .phrases = program / "chat.txt",
            .records = program,
            .userData = userData,
            .soundModule = program / kSoundModuleFile,
            .webModule = program / kWebModuleFile,
            .pictures = program / kPicturePackFile};
}

ClientFolders ThisClientsFolders() {
    return FindClientFolders(ProgramDir(), UserDataDir());
}

std::filesystem::path ThisPicturePack() {
    return FindClientFolders(ExecutableDir(), UserDataDir()).pictures;
}

} // namespace vantrel::platform
