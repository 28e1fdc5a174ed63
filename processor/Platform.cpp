#include "Platform.h"

#include <vector>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <algorithm>
 #include <cerrno>
 #include <climits>
 #include <cstdlib>
 #include <cstring>
 #include <dirent.h>
 #include <fcntl.h>
 #include <string>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace Platform
{
    namespace
    {
        // The answer on Windows, and elsewhere whenever pathconf gives no usable limit.
        constexpr int fallbackMaxFileNameBytes = 255;
        constexpr size_t readChunkBytes = 4096;
    }

    juce::File getDocumentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

   #if JUCE_WINDOWS
    namespace
    {
        bool isRegularAttributes (DWORD attributes)
        {
            return attributes != INVALID_FILE_ATTRIBUTES
                && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
        }
    }

    ReadResult readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
    {
        data.reset();
        const auto path = file.getFullPathName();
        // An empty path is turned into the failure value without asking the system. Any failed
        // lookup then counts as noFile, whatever its cause.
        const auto attributes = path.isEmpty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW (path.toWideCharPointer());

        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return ReadResult::noFile;

        if (! isRegularAttributes (attributes))
            return ReadResult::unreadable;

        // Sharing all three kinds of access lets other programs write, rename or delete the file
        // while it is open here, and lets this open succeed when one already has it open for
        // writing. The size can therefore change during the read.
        const auto handle = CreateFileW (path.toWideCharPointer(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);

        if (handle == INVALID_HANDLE_VALUE)
            return ReadResult::unreadable;

        // The checks run in a lambda so that every early return still reaches CloseHandle.
        const auto result = [&]
        {
            BY_HANDLE_FILE_INFORMATION info {};

            if (GetFileType (handle) != FILE_TYPE_DISK || ! GetFileInformationByHandle (handle, &info))
                return ReadResult::unreadable;

            if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                return ReadResult::noFile;

            // The high half is widened before the shift, since shifting a 32-bit value by 32 is
            // undefined. A high half of 1 and a low half of 0 give 4294967296 bytes.
            const auto size = ((juce::uint64) info.nFileSizeHigh << 32) | info.nFileSizeLow;

            if (size > maxBytes)
                return ReadResult::unreadable;

            char buffer[readChunkBytes];

            for (;;)
            {
                DWORD numRead = 0;

                if (! ReadFile (handle, buffer, (DWORD) sizeof (buffer), &numRead, nullptr))
                    return ReadResult::unreadable;

                // At the end of a disk file ReadFile succeeds with zero bytes, so this is the
                // normal way out of the loop.
                if (numRead == 0)
                    return ReadResult::read;

                data.append (buffer, numRead);

                // Catches a file that grew after it was measured. With a limit of 5000, a second
                // full chunk brings the total to 8192 and the read is refused; the block never
                // exceeds the limit by more than one chunk.
                if (data.getSize() > maxBytes)
                    return ReadResult::unreadable;
            }
        }();

        CloseHandle (handle);

        // Drops the chunks gathered before a failure, so callers never see part of a file.
        if (result != ReadResult::read)
            data.reset();

        return result;
    }

    // Looks at the path without opening it, so the answer can be out of date by the time the file
    // is read.
    bool isRegularFile (const juce::File& file)
    {
        const auto path = file.getFullPathName();
        return path.isNotEmpty() && isRegularAttributes (GetFileAttributesW (path.toWideCharPointer()));
    }

    int getMaxFileNameBytes (const juce::File&)
    {
        // NTFS counts 255 UTF-16 units, never fewer than the UTF-8 bytes of the same name.
        return fallbackMaxFileNameBytes;
    }

    juce::Array<juce::File> findChildEntries (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFilesAndDirectories, false);
    }

    bool isFolder (const juce::File& file)
    {
        const auto path = file.getFullPathName();

        if (path.isEmpty())
            return false;

        // Opening follows links, where the path's own attributes would describe the link.
        const auto handle = CreateFileW (path.toWideCharPointer(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

        if (handle == INVALID_HANDLE_VALUE)
            return false;

        BY_HANDLE_FILE_INFORMATION info {};
        const bool result = GetFileInformationByHandle (handle, &info) != 0
                         && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        CloseHandle (handle);
        return result;
    }

    void showFolderInFileBrowser (const juce::File& folder)
    {
        folder.startAsProcess();
    }
   #else
    namespace
    {
        // ENOTDIR arises when a parent in the path is itself a file, so nothing can exist there.
        // Other errors, such as denied access, mean the file may exist and give unreadable.
        ReadResult resultForMissing (int error)
        {
            return (error == ENOENT || error == ENOTDIR) ? ReadResult::noFile : ReadResult::unreadable;
        }

        // Shared by the check on the path and the one on the open descriptor. Directories are
        // sorted out first so that their size plays no part; a file of exactly maxBytes passes.
        ReadResult resultForType (const struct stat& info, size_t maxBytes)
        {
            if (S_ISDIR (info.st_mode))
                return ReadResult::noFile;

            if (! S_ISREG (info.st_mode) || (juce::uint64) info.st_size > (juce::uint64) maxBytes)
                return ReadResult::unreadable;

            return ReadResult::read;
        }

        // Leaves fd open on every path, as the caller closes it, and may leave partial data behind
        // on failure, which the caller clears.
        ReadResult readWhole (int fd, size_t maxBytes, juce::MemoryBlock& data)
        {
            struct stat info {};

            if (::fstat (fd, &info) != 0)
                return ReadResult::unreadable;

            if (const auto type = resultForType (info, maxBytes); type != ReadResult::read)
                return type;

            char buffer[readChunkBytes];

            for (;;)
            {
                const auto numRead = ::read (fd, buffer, sizeof (buffer));

                // A signal arrived before any byte was read, so nothing is lost by trying again.
                if (numRead < 0 && errno == EINTR)
                    continue;

                if (numRead < 0)
                    return ReadResult::unreadable;

                if (numRead == 0)
                    return ReadResult::read;

                data.append (buffer, (size_t) numRead);

                // The file may have grown since it was measured.
                if (data.getSize() > maxBytes)
                    return ReadResult::unreadable;
            }
        }
    }

    ReadResult readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
    {
        data.reset();
        const auto path = file.getFullPathName();

        if (path.isEmpty())
            return ReadResult::noFile;

        // Looking first keeps devices from being opened at all, since opening some has
        // effects of its own. Only the check on the open file below is to be trusted.
        struct stat info {};

        if (::stat (path.toRawUTF8(), &info) != 0)
            return resultForMissing (errno);

        if (const auto type = resultForType (info, maxBytes); type != ReadResult::read)
            return type;

        // If the path has become a FIFO since the look above, O_NONBLOCK keeps open from waiting
        // for a writer. O_NOCTTY stops a terminal from becoming the controlling one, and O_CLOEXEC
        // keeps the descriptor out of programs started meanwhile.
        const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

        // The file can vanish between stat and open, so a missing one is still told apart here.
        if (fd < 0)
            return resultForMissing (errno);

        const auto result = readWhole (fd, maxBytes, data);
        ::close (fd);

        if (result != ReadResult::read)
            data.reset();

        return result;
    }

    // stat follows symbolic links, so a link to a regular file counts as one.
    bool isRegularFile (const juce::File& file)
    {
        struct stat info {};
        const auto path = file.getFullPathName();
        return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    int getMaxFileNameBytes (const juce::File& folder)
    {
        errno = 0;
        const auto limit = ::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
        // pathconf returns -1 both on error and when there is no fixed limit; either way, as for a
        // value too large for int, the result is 255.
        return (limit > 0 && limit <= INT_MAX) ? (int) limit : fallbackMaxFileNameBytes;
    }

    juce::Array<juce::File> findChildEntries (const juce::File& folder)
    {
        juce::Array<juce::File> entries;
        auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());

        if (dir == nullptr)
            return entries;

        const auto parent = juce::File::addTrailingSeparator (folder.getFullPathName());

        while (const auto* entry = ::readdir (dir))
        {
            const auto* name = entry->d_name;
            const auto numBytes = std::strlen (name);

            if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0 || ! isWellFormedUtf8 (name, numBytes))
                continue;

            // As JUCE's iterator names its entries: the path is already whole.
            entries.add (juce::File::createFileWithoutCheckingPath (parent + juce::String::fromUTF8 (name, (int) numBytes)));
        }

        ::closedir (dir);
        return entries;
    }

    bool isFolder (const juce::File& file)
    {
        // Not File::isDirectory, which takes block devices and sockets for folders.
        struct stat info {};
        const auto path = file.getFullPathName();
        return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
    }

   #if ! JUCE_MAC
    namespace
    {
        /** Where the PATH's folders hold a program of that name, or nothing. Empty
            entries of the PATH, which would mean the current folder, are passed over. */
        std::string findProgram (const std::string& name)
        {
            const auto* path = std::getenv ("PATH");
            const std::string folders = (path != nullptr && *path != 0) ? path : "/usr/local/bin:/usr/bin:/bin";

            for (size_t start = 0; start <= folders.size();)
            {
                const auto end = std::min (folders.find (':', start), folders.size());
                const auto folder = folders.substr (start, end - start);
                start = end + 1;

                if (folder.empty())
                    continue;

                const auto candidate = folder + "/" + name;
                struct stat info {};

                if (::stat (candidate.c_str(), &info) == 0 && S_ISREG (info.st_mode) && ::access (candidate.c_str(), X_OK) == 0)
                    return candidate;
            }

            return {};
        }

        /** Runs a program with these arguments, without a shell, and returns at once.

            The program may run for as long as its window stays open, so it is started
            by a child that leaves at once: that child is waited for here, and the
            program, left without its parent, is adopted and reaped by the system
            instead of staying behind as a zombie of this process. JUCE's ChildProcess
            reaps nothing unless it is asked whether the program still runs, and it
            allocates between its fork and its exec.
        */
        void startDetached (const std::string& program, const std::vector<std::string>& arguments)
        {
            // After a fork in a process with other threads, only async-signal-safe
            // calls may follow until the exec, so everything is made before it.
            std::vector<char*> argv { const_cast<char*> (program.c_str()) };

            for (const auto& argument : arguments)
                argv.push_back (const_cast<char*> (argument.c_str()));

            argv.push_back (nullptr);

            const auto child = ::fork();

            if (child < 0)
                return;

            if (child == 0)
            {
                if (::fork() == 0)
                {
                    // Its own session, so that a signal to this program's terminal
                    // does not close the browser too.
                    ::setsid();
                    ::execv (argv[0], argv.data());
                    ::_exit (127);
                }

                ::_exit (0);
            }

            while (::waitpid (child, nullptr, 0) < 0 && errno == EINTR)
            {
            }
        }
    }
   #endif

    void showFolderInFileBrowser (const juce::File& folder)
    {
       #if JUCE_MAC
        // The workspace opens it; no shell is involved there.
        folder.startAsProcess();
       #else
        const auto program = findProgram ("xdg-open");

        if (! program.empty())
            startDetached (program, { folder.getFullPathName().toStdString() });
       #endif
    }
   #endif

    namespace
    {
        bool isUtf16 (const juce::MemoryBlock& data)
        {
            return data.getSize() >= 2
                   && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data.getData())
                       || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data.getData()));
        }

        /** 8-bit text that is not UTF-8, read as JUCE reads it: as Windows-1252. */
        juce::String fromWindows1252 (const char* bytes, size_t numBytes)
        {
            std::vector<juce::juce_wchar> characters;
            characters.reserve (numBytes + 1);

            for (size_t i = 0; i < numBytes; ++i)
                characters.push_back (juce::CharacterFunctions::getUnicodeCharFromWindows1252Codepage ((juce::uint8) bytes[i]));

            characters.push_back (0);
            return juce::String (juce::CharPointer_UTF32 (characters.data()));
        }
    }

    ReadResult readTextFile (const juce::File& file, size_t maxBytes, juce::String& text)
    {
        text = {};
        juce::MemoryBlock data;
        const auto result = readRegularFile (file, maxBytes, data);

        if (result == ReadResult::read)
        {
            const auto* bytes = static_cast<const char*> (data.getData());
            const auto markBytes = data.getSize() >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes) ? 3u : 0u;

            // JUCE 8 takes whatever follows a lead byte for its continuation and so would
            // read most 8-bit text as UTF-8 ("\xe9 -" as one character): the choice is made here.
            if (data.getSize() > 1 && ! isUtf16 (data) && ! isWellFormedUtf8 (bytes + markBytes, data.getSize() - markBytes))
            {
                text = fromWindows1252 (bytes + markBytes, data.getSize() - markBytes);
            }
            else
            {
                // Decoding a file that is nothing but a byte-order mark looks one byte past it.
                const auto numBytes = (int) data.getSize();
                data.setSize (data.getSize() + 1, true);
                text = juce::String::createStringFromData (data.getData(), numBytes);
            }
        }

        return result;
    }

    bool isWellFormedUtf8 (const char* bytes, size_t numBytes)
    {
        const auto* p = reinterpret_cast<const juce::uint8*> (bytes);
        const auto* const end = p + numBytes;

        while (p < end && *p != 0)
        {
            const auto lead = *p++;

            if (lead < 0x80)
                continue;

            // The lead byte sets the length; the range of the byte after it rules out
            // overlong forms, surrogates and code points beyond U+10FFFF.
            int numContinuations = 0;
            juce::uint8 low = 0x80, high = 0xbf;

            if (lead >= 0xc2 && lead <= 0xdf)
                numContinuations = 1;
            else if (lead >= 0xe0 && lead <= 0xef)
                numContinuations = 2;
            else if (lead >= 0xf0 && lead <= 0xf4)
                numContinuations = 3;
            else
                return false;

            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
            else if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;

            if (end - p < numContinuations || *p < low || *p > high)
                return false;

            for (int i = 1; i < numContinuations; ++i)
                if ((p[i] & 0xc0) != 0x80)
                    return false;

            p += numContinuations;
        }

        return true;
    }
}
