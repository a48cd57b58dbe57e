// Running marvik-import and marvik-check-content as programs from the importer's tests.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/content_fixture.h"

struct ToolRun {
  int status = -1;
  std::string out, err;
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// program with args, its standard output and error each read whole.
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& args) {
  ContentFolder scratch;
  std::string command = ShellQuote(program);
  for (const auto& a : args) command += " " + ShellQuote(a);
  command += " >" + ShellQuote(scratch.Join("out")) + " 2>" + ShellQuote(scratch.Join("err"));
  const int status = std::system(command.c_str());
  ToolRun r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = scratch.Read("out");
  r.err = scratch.Read("err");
  return r;
}

inline bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The staging folders (".<name>.import-XXXXXX") an import left in parent.
inline std::vector<std::string> StagingFolders(const std::string& parent) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(parent))
    if (e.path().filename().string().find(".import-") != std::string::npos)
      found.push_back(e.path().string());
  return found;
}
