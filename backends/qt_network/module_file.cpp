// The module's file against its own ELF headers and this program's, read with plain reads.
#include "backends/qt_network/module_file.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace xiaoshi::qt_network {

namespace {

using Header = ElfW(Ehdr);
using ProgramHeader = ElfW(Phdr);

// Closes its descriptor on every way out of a function, early failure returns included. Copying is
// deleted because two owners would close the same number twice.
class OpenFile {
public:
  // A failed open leaves -1 here, so callers test fd() before they read, and the destructor then
  // closes nothing.
  explicit OpenFile(const char* path) : m_fd(::open(path, O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return m_fd; }

private:
  int m_fd;
};

// Exactly `size` bytes from `offset`, or false.
bool readAt(int fd, void* into, std::size_t size, off_t offset) {
  auto* bytes = static_cast<unsigned char*>(into);
  // pread may give fewer bytes than asked, so each round goes on where the last ended: of 64 bytes
  // wanted at offset 0, a read of 40 leaves 24 to fetch from offset 40.
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, offset);
    if (got < 0 && errno == EINTR)
      continue;
    // Zero means the file ended before `size` bytes were read, which counts as failure just as an
    // error does.
    if (got <= 0)
      return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

bool isElf(const Header& header) {
  return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0;
}

Error unfit(const std::string& path, const std::string& why) {
  return makeError(ErrorKind::Unavailable, path + " " + why);
}

// The class, byte order and machine of this program's own file.
Result<Header> ownHeader() {
  const OpenFile self("/proc/self/exe");
  Header header{};
  if (self.fd() < 0 || !readAt(self.fd(), &header, sizeof header, 0) || !isElf(header))
    return makeError(ErrorKind::Unavailable, "this program's own ELF header cannot be read");
  return header;
}

} // namespace

Status checkModuleFile(const std::string& path) {
  const OpenFile module(path.c_str());
  if (module.fd() < 0)
    return unfit(path, std::string("cannot be opened: ") + std::strerror(errno));
  struct stat status {};
  // A directory can be opened for reading too, so the open alone does not prove a regular file.
  if (::fstat(module.fd(), &status) != 0 || !S_ISREG(status.st_mode))
    return unfit(path, "is not a file");
  const auto size = static_cast<unsigned long long>(status.st_size);

  // The class and machine first: only a header of this program's own class is read further.
  Header header{};
  if (!readAt(module.fd(), &header, EI_NIDENT, 0) || !isElf(header))
    return unfit(path, "is not an ELF file");
  const Header own = XIAOSHI_TRY(ownHeader());
  if (header.e_ident[EI_CLASS] != own.e_ident[EI_CLASS] ||
      header.e_ident[EI_DATA] != own.e_ident[EI_DATA])
    return unfit(path, "is not for this machine: another ELF class or byte order");
  if (!readAt(module.fd(), &header, sizeof header, 0))
    return unfit(path, "is cut short within its ELF header");
  if (header.e_machine != own.e_machine)
    return unfit(path, "is not for this machine: another ELF machine");
  if (header.e_type != ET_DYN)
    return unfit(path, "is not a shared object");
  // The table is read straight into an array of ProgramHeader, so the entry size must match
  // exactly. PN_XNUM says the real count is stored elsewhere, and such a file is refused.
  if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 ||
      header.e_phnum == PN_XNUM)
    return unfit(path, "has no program headers to be loaded by");

  std::vector<ProgramHeader> segments(header.e_phnum);
  // Compared while still unsigned, so a huge offset is refused before the cast to off_t could turn
  // it negative.
  if (header.e_phoff > size ||
      !readAt(module.fd(), segments.data(), segments.size() * sizeof(ProgramHeader),
              static_cast<off_t>(header.e_phoff)))
    return unfit(path, "is cut short within its program headers");
  for (const ProgramHeader& segment : segments) {
    if (segment.p_type != PT_LOAD)
      continue;
    // The offset is tested first so that the subtraction cannot wrap. With size 1000, offset 900
    // and 200 file bytes, 200 exceeds the 100 left and the file is refused.
    if (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)
      return unfit(path, "is cut short: a loadable segment ends at byte " +
                             std::to_string(segment.p_offset + segment.p_filesz) + " of " +
                             std::to_string(size));
  }
  return {};
}

} // namespace xiaoshi::qt_network
