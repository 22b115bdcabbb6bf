// Net files for the companions, through a dialogue without a terminal.

#include "common/NetFiles.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string_view>
#include <system_error>

#include "netio/NetFile.h"
#include "shell/Console.h"
#include "shell/Dialogue.h"

namespace tirm::tools {

namespace {

// Reads and writes net, durations and text files for the command line tools. The dialogue works on
// category names inside a directory, so both directions go through a private temporary one:
// reading places a link to the file there, writing creates the file there and copies it out.
// Output first lies in a temporary file beside the target, and Replace renames it into place.
// Failures return false with a message in error. DirectoryOf gives "." for a bare file name, whose
// parent path is empty.
std::filesystem::path DirectoryOf(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// A name for a temporary file next to path, unique for this process.
std::filesystem::path TemporaryNext(const std::filesystem::path& path, std::string_view ending) {
  // The name depends only on the process and the ending, as in ".tirm-42.tmp" for process 42, so
  // two writes into one directory must not overlap within a process.
  return DirectoryOf(path) / (".tirm-" + std::to_string(::getpid()) + std::string(ending));
}

bool PrivateDirectory(std::filesystem::path& dir) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "tirm-net-XXXXXX").string();
  if (ec || mkdtemp(pattern.data()) == nullptr) return false;
  dir = pattern;
  return true;
}

bool Replace(const std::filesystem::path& temporary, const std::filesystem::path& path,
             std::string& error) {
  std::error_code ec;
  // The rename replaces an existing target in one step; it needs both names on the same file
  // system, which is why the temporary file lies beside the target.
  std::filesystem::rename(temporary, path, ec);
  if (!ec) return true;
  std::filesystem::remove(temporary, ec);
  error = "cannot write " + path.string();
  return false;
}

}  // namespace

bool IsColouredNetFile(const std::filesystem::path& path) {
  // The comparison is exact, so ".CNT" does not count as coloured.
  return path.extension() == ".cnt";
}

bool ReadThroughDialogue(const std::filesystem::path& path, uint32_t category,
                         const std::function<bool(Dialogue&)>& read, std::string& error) {
  std::error_code ec;
  // Follows links, and turns away directories and missing files before any dialogue is set up.
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "cannot read " + path.string();
    return false;
  }
  // The dialogue names its files by category; a private directory holds a
  // link under such a name to the file, whatever its own name.
  std::filesystem::path dir;
  if (!PrivateDirectory(dir)) {
    error = "cannot make a temporary directory";
    return false;
  }
  const std::string name = "file." + std::string(CategoryOf(category).extension);
  // The link needs an absolute target, as a relative one would be resolved from the private
  // directory and not from the current one.
  std::filesystem::create_symlink(std::filesystem::absolute(path, ec), dir / name, ec);
  bool done = false;
  std::string shown;
  // If the link could not be made, done stays false and shown empty, which gives the plain "cannot
  // be read" below.
  if (!ec) {
    ScriptConsole console("");
    Dialogue dlg(console, dir);
    dlg.EnableTerminal(true);
    dlg.Naming().defaultName = name;
    if ((dlg.OpenCategoryFile(true, false, category + AskNot) & InputFileOpen) != 0) {
      done = read(dlg);
      dlg.CloseFiles(true, false);
      // Fetched after closing, so that anything shown while closing is included. It is used only
      // when the read fails.
      shown = console.Output();
    }
  }
  // Removes the link itself, not the file it points to.
  std::filesystem::remove_all(dir, ec);
  if (!done) {
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == ' ')) shown.pop_back();
    while (!shown.empty() && (shown.front() == '\n' || shown.front() == ' ')) shown.erase(0, 1);
    error = path.string() + ": " + (shown.empty() ? "cannot be read" : shown);
  }
  return done;
}

bool WriteThroughDialogue(const std::filesystem::path& path, uint32_t category,
                          const std::function<void(Dialogue&)>& write, std::string& error) {
  // The dialogue writes in a private directory (where it also keeps its
  // session report); the file is then copied next to the target and
  // renamed onto it.
  std::filesystem::path dir;
  if (!PrivateDirectory(dir)) {
    error = "cannot make a temporary directory";
    return false;
  }
  const std::string name = "file." + std::string(CategoryOf(category).extension);
  bool written = false;
  {
    ScriptConsole console("");
    Dialogue dlg(console, dir);
    dlg.Naming().defaultName = name;
    if ((dlg.OpenCategoryFile(false, true, category + AskNot) & OutputFileOpen) != 0) {
      write(dlg);
      // Closing comes before the check and the copy: data still buffered must reach the file, and
      // an error in doing so must show in the output.
      dlg.CloseAll();
      // The callback returns nothing, so failure is recognised by this text alone; the wording
      // must match what the dialogue shows.
      written = console.Output().find("write error") == std::string::npos;
    }
  }
  const std::filesystem::path temporary = TemporaryNext(path, ".tmp");
  std::error_code ec;
  if (written) {
    // A copy and not a rename, because the private directory may be on another file system than
    // the target.
    std::filesystem::copy_file(dir / name, temporary,
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
  std::filesystem::remove_all(dir, ec);
  if (!written || !std::filesystem::exists(temporary, ec)) {
    std::filesystem::remove(temporary, ec);
    error = "cannot write " + path.string();
    return false;
  }
  return Replace(temporary, path, error);
}

bool ReadNetFromFile(const std::filesystem::path& path, bool coloured, Net& net,
                     std::string& error) {
  const auto read = [&](Dialogue& dlg) {
    // Cleared only once the file is open, so a file that cannot be opened leaves the net as it
    // was.
    net.ClearNetAll();
    return ReadNetFile(dlg, net, coloured);
  };
  return ReadThroughDialogue(path, coloured ? CatColnet : CatPetriNet, read, error);
}

bool WriteNetToFile(const std::filesystem::path& path, const Net& net, bool coloured,
                    std::string& error) {
  const auto write = [&](Dialogue& dlg) { WriteNetFile(dlg, net, coloured, nullptr); };
  return WriteThroughDialogue(path, coloured ? CatColnet : CatPetriNet, write, error);
}

bool ReadDurationsFromFile(const std::filesystem::path& path, const Net& net, ArcTimeTable& times,
                           std::string& error) {
  // The table must know the arcs of the net before the intervals are read into it.
  times.BuildArcTimeTable(net, false);
  const auto read = [&](Dialogue& dlg) {
    if (times.ReadDurations(dlg)) return true;
    // Text shown here lands in the console output, from which ReadThroughDialogue forms the
    // message in error.
    dlg.TermText("the arcs of the durations file are not those of the net");
    return false;
  };
  return ReadThroughDialogue(path, CatDurations, read, error);
}

bool WriteDurationsToFile(const std::filesystem::path& path, const ArcTimeTable& times,
                          std::string& error) {
  const auto write = [&](Dialogue& dlg) { times.WriteDurations(dlg); };
  return WriteThroughDialogue(path, CatDurations, write, error);
}

bool WriteTextFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
  return WriteStreamFile(
      path, [&text](std::ostream& out) { out.write(text.data(), std::streamsize(text.size())); },
      error);
}

bool WriteStreamFile(const std::filesystem::path& path,
                     const std::function<void(std::ostream&)>& write, std::string& error) {
  const std::filesystem::path temporary = TemporaryNext(path, ".tmp");
  {
    // Binary mode writes the bytes unchanged, and trunc discards a temporary file left under the
    // same name.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) write(out);
    // Closing before the test lets a failure to write the last buffered bytes count. A file that
    // never opened fails the same test.
    out.close();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temporary, ec);
      error = "cannot write " + path.string();
      return false;
    }
  }
  return Replace(temporary, path, error);
}

}  // namespace tirm::tools
