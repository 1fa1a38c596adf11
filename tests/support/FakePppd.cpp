// Stands in for pppd where the kernel has no PPP: reads the options file it is given, writes
// the log lines pppd writes for the behaviour the test asks for (QOVANE_FAKE_PPPD), and exits
// with pppd's code for it. The interface it "brings up" is lo, which is always up.
// QOVANE_FAKE_PPPD_RECORD names a file that gets its command line and the modes of the options
// file and its folder, for the tests that check where the credentials went.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t terminated = 0;

std::string unquoted(const std::string& word) {
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
        return word.substr(1, word.size() - 2);
    return word;
}

std::string optionValue(const std::string& options, const std::string& name) {
    std::istringstream lines(options);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + " ", 0) == 0)
            return unquoted(line.substr(name.size() + 1));
    return {};
}

bool hasOption(const std::string& options, const std::string& name) {
    std::istringstream lines(options);
    for (std::string line; std::getline(lines, line);)
        if (line == name)
            return true;
    return false;
}

void appendLog(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::app) << text << std::flush;
}

std::string modeOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%03o", info.st_mode & 0777);
    return text;
}

int connectAndWait(const std::string& logFile, bool dropSoon) {
    appendLog(logFile, "Using interface lo\nConnect: lo <--> /dev/pts/9\nCHAP authentication succeeded\n"
                       "local  IP address 127.0.0.1\nremote IP address 127.0.0.2\n");
    for (int waited = 0; !terminated; waited += 20) {
        if (dropSoon && waited >= 300) {
            appendLog(logFile, "Modem hangup\nConnection terminated.\n");
            return 16;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    appendLog(logFile, "Terminating on signal 15\nConnection terminated.\n");
    return 5;
}

} // namespace

int main(int argc, char** argv) {
    std::string optionsFile;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "file") == 0)
            optionsFile = argv[i + 1];
    std::ifstream in(optionsFile);
    const std::string options((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string logFile = optionValue(options, "logfile");
    const char* behaviour = std::getenv("QOVANE_FAKE_PPPD");
    const std::string wanted = behaviour ? behaviour : "connect";

    if (const char* record = std::getenv("QOVANE_FAKE_PPPD_RECORD")) {
        std::ofstream out(record, std::ios::app);
        for (int i = 0; i < argc; ++i)
            out << argv[i] << ' ';
        const std::string folder = optionsFile.substr(0, optionsFile.rfind('/'));
        out << "\noptions-mode " << modeOf(optionsFile) << "\nfolder-mode " << modeOf(folder) << "\npassword "
            << optionValue(options, "password") << "\nmppe " << (hasOption(options, "nomppe") ? "refused" : "required")
            << '\n';
    }

    if (wanted == "ignore-term")
        std::signal(SIGTERM, SIG_IGN);
    else
        std::signal(SIGTERM, [](int) { terminated = 1; });

    const bool mppeRequired = !hasOption(options, "nomppe");
    if (wanted == "auth-fail") {
        appendLog(logFile, "Using interface ppp0\nConnect: ppp0 <--> /dev/pts/9\nCHAP authentication failed\n");
        return 19;
    }
    if (wanted == "unreachable") {
        appendLog(logFile, "Modem hangup\n");
        return 16;
    }
    if (wanted == "refuse-mppe" && mppeRequired) {
        appendLog(logFile, "Using interface ppp0\nConnect: ppp0 <--> /dev/pts/9\nCHAP authentication succeeded\n"
                           "MPPE required but peer refused\n");
        return 10;
    }
    return connectAndWait(logFile, wanted == "drop-after-up");
}
