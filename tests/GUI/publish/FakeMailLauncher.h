#pragma once

// A stand-in for the desktop's mail launcher: an "xdg-email" script in a
// private folder put first on PATH for the helper's life. Each run records
// its arguments (NUL-separated, so blanks and quotes show as they arrived)
// and a copy of the file after "--attach", then exits with the status the
// test chose.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

class FakeMailLauncher
{
public:
    FakeMailLauncher()
    {
        char pattern[] = "/tmp/lumaret-fake-mail-XXXXXX";
        folder = ::mkdtemp(pattern);
        const std::string script = folder + "/xdg-email";
        std::ofstream out(script);
        out << "#!/bin/sh\n"
            << "dir='" << folder << "'\n"
            << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$dir/args.tmp\"\n"
            << "cp -- \"$2\" \"$dir/attachment\"\n"
            << "mv \"$dir/args.tmp\" \"$dir/args\"\n"
            << "exit \"$(cat \"$dir/exit\" 2>/dev/null || echo 0)\"\n";
        out.close();
        ::chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
        ::setenv("PATH", (folder + ":" + savedPath).c_str(), 1);
    }

    ~FakeMailLauncher()
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        for (const char* name : {"xdg-email", "args", "args.tmp", "attachment", "exit"})
            ::unlink((folder + "/" + name).c_str());
        ::rmdir(folder.c_str());
    }

    void setExitStatus(int status) { std::ofstream(folder + "/exit") << status << "\n"; }

    /// Leaves PATH without the launcher (only the fake's empty folder).
    void hideLauncher()
    {
        ::unlink((folder + "/xdg-email").c_str());
        ::setenv("PATH", folder.c_str(), 1);
    }

    std::vector<std::string> arguments() const
    {
        std::vector<std::string> result;
        std::istringstream in(readFile(folder + "/args"));
        std::string argument;
        while (std::getline(in, argument, '\0'))
            result.push_back(argument);
        return result;
    }

    std::string attachment() const { return readFile(folder + "/attachment"); }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string folder;
    std::string savedPath;
};
