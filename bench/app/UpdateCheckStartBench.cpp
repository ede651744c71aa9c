// What the update check costs at start: start to first displayed photograph
// and the memory of all the program's processes (WebKit runs its page in
// processes of its own), with the check on or off. With "on" the checker is
// made and started right after the main window is shown, as the program does,
// against a local server that serves an offer page; the figures are taken
// once the check has finished too.
//
//   LIBGL_ALWAYS_SOFTWARE=1 WX_LUMARET_DATA_DIR=$PWD xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX"
//     build/bench/UpdateCheckStartBench "$(bash bench/photo.sh)" on|off

#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/common/MemorySettingsStore.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/updates/wx/UNAOCheckerServicesWx.h"
#include "GUI/project/ImageProject.h"
#include "app/ImageHandlers.h"
#include "app/LumaretWindow.h"
#include "../../tests/networking/LocalHTTPServer.h"
#include "support/BenchToolkitApp.h"

#include <GL/gl.h>
#include <wx/app.h>
#include <wx/glcanvas.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

const auto kProcessStart = std::chrono::steady_clock::now();

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long statusKiB(int pid, const char* field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    }
    return 0;
}

int parentOf(int pid)
{
    return static_cast<int>(statusKiB(pid, "PPid:"));
}

/// This process and every process below it.
std::vector<int> processTree()
{
    std::vector<int> tree{static_cast<int>(getpid())};
    bool grew = true;
    while (grew) {
        grew = false;
        DIR* proc = opendir("/proc");
        while (dirent* entry = proc ? readdir(proc) : nullptr) {
            const int pid = std::atoi(entry->d_name);
            if (pid <= 0 || std::find(tree.begin(), tree.end(), pid) != tree.end())
                continue;
            if (std::find(tree.begin(), tree.end(), parentOf(pid)) != tree.end()) {
                tree.push_back(pid);
                grew = true;
            }
        }
        if (proc)
            closedir(proc);
    }
    return tree;
}

const char* const kOfferPage =
    "<!DOCTYPE html><html><head><title>Offers</title></head><body>"
    "<div itemscope itemtype=\"http://schema.org/Product\"><span itemprop=\"name\">Lumaret</span>"
    "<meta itemprop=\"operatingSystem\" content=\"Linux\"><meta itemprop=\"softwareVersion\" content=\"1.9.1\"></div>"
    "<div itemscope itemtype=\"http://schema.org/BlogPosting\"><h2 itemprop=\"headline\">News</h2></div>"
    "</body></html>";

class BenchApp : public BenchToolkitApp
{
public:
    bool OnInit() override
    {
        if (argc != 3 || (argv[2] != "on" && argv[2] != "off")) {
            std::fprintf(stderr, "usage: UpdateCheckStartBench IMAGE on|off\n");
            return false;
        }
        checkOn = argv[2] == "on";
        // As the program does before its window exists: without the handlers
        // every icon fails, and the toolkit's modal report of those failures
        // would keep the bench from ever ending.
        addImageHandlers();
        window = new LumaretWindow("Lumaret", wxSize(1280, 1000));
        window->openImageAfterFirstPaint(std::string(argv[1].mb_str()));
        window->Show();
        if (checkOn) {
            server = std::make_unique<LocalHTTPServer>([](const TestHTTPRequest&) {
                TestHTTPReply reply(200, kOfferPage);
                reply.contentType = "text/html";
                return reply;
            });
            // The checker's cache goes to a private folder under the system's
            // temporary folder (TMPDIR when set).
            std::string pattern = (std::filesystem::temp_directory_path() / "lumaret-bench-XXXXXX").string();
            folder = mkdtemp(pattern.data());
            GUI::UNAOCheckerServices services = GUI::createUNAOCheckerServices(wxIconBundle());
            auto settings = std::make_shared<GUI::MemorySettingsStore>();
            settings->write("MakerSiteAddress", server->url(""));
            services.settings = settings;
            services.cacheFolder = folder;
            GUI::UpdateNewsAndOfferChecker::createInstance("Offers", services);
        }
        Bind(wxEVT_IDLE, &BenchApp::onIdle, this);
        return true;
    }

    int OnExit() override
    {
        GUI::UpdateNewsAndOfferChecker::destroyInstance();
        server.reset();
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        return 0;
    }

private:
    void onIdle(wxIdleEvent& event)
    {
        if (done)
            return;
        event.RequestMore();
        if (!window->getProject()->isImageOpen())
            return;
        if (!painted) {
            painted = true;
            GUI::ImageDisplayPanel* panel = window->getDisplayPanel();
            panel->getCanvas()->Update();
            panel->getGLContext()->SetCurrent(*panel->getCanvas());
            glFinish();
            firstPaint = millisecondsSince(kProcessStart);
        }
        // As the program does: the check starts once the start's painting is done.
        const auto checker = GUI::UpdateNewsAndOfferChecker::getInstance();
        if (checker && !checkStarted && !window->isStartOpenPending()) {
            checkStarted = true;
            const auto start = std::chrono::steady_clock::now();
            checker->check(false);
            startCall = millisecondsSince(start);
        }
        if (checker && (checker->getStatusFlags() & GUI::UNAO_CHECKING))
            return;
        done = true;
        long rss = 0;
        const std::vector<int> tree = processTree();
        for (int pid : tree)
            rss += statusKiB(pid, "VmRSS:");
        std::printf("check %s: start to first displayed photograph %.0f ms; memory of %zu processes %ld MiB "
                    "(this process at its peak %ld MiB)%s; starting the check took %.0f ms\n",
                    checkOn ? "on " : "off", firstPaint, tree.size(), rss / 1024, statusKiB(getpid(), "VmHWM:") / 1024,
                    checker ? (checker->getStatusFlags() & GUI::UNAO_FAILED ? ", check failed" : ", check done") : "",
                    startCall);
        std::fflush(stdout);
        window->getProject()->close(true);
        window->Destroy();
        GUI::UpdateNewsAndOfferChecker::destroyInstance();
        // The figures are out: end even if some other window is still open.
        ExitMainLoop();
    }

    LumaretWindow* window = nullptr;
    bool checkOn = false;
    bool painted = false;
    bool checkStarted = false;
    bool done = false;
    double firstPaint = 0;
    double startCall = 0;
    std::unique_ptr<LocalHTTPServer> server;
    std::string folder;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
