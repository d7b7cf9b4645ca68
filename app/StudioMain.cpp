#include "app/StudioMain.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/AppContext.h"
#include "app/LanguageStore.h"
#include "app/MainFrameWnd.h"
#include "app/MessageBox.h"
#include "app/NetSettingWnd.h"
#include "app/ProjectCommands.h"
#include "comm/CommConfigFile.h"
#include "core/FileAccess.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ResourceTexts.h"
#include "netview/ZMT_485NetCard.h"
#include "ui/XmlTree.h"
#include "ui/automation/AutomationServer.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt {

namespace {

// Exit status when the program could not start (the user has been told why).
constexpr int kExitStartFailed = 1;

// Shows a start-up failure: on stderr always, and in a message box with the look built into
// the program (the skin may be what is missing) when a window can be shown.
void TellStartFailure(const std::string& text) {
    std::fprintf(stderr, "zmt-studio: %s\n", text.c_str());
    std::string error;
    // Without a screen (the offscreen driver) nobody could close the box.
    if (!ui::InitBackend(&error) || ui::BackendDriver() == "offscreen") return;
    ShowBuiltinMessageBox(text);
}

// Why the skin folder cannot serve the main window, or empty when it can.
std::string SkinProblem(const std::string& skin) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (skin.empty()) return "no skin folder";
    if (!fs::is_directory(skin, ec))
        return "The skin folder " + skin + " is missing. Reinstall the program.";
    const std::string layout = skin + "/" + kMainLayoutFile;
    std::string text;
    if (ReadFileBounded(layout, ui::kMaxXmlFileBytes, text) != FileRead::Ok)
        return "The main window's layout " + layout + " cannot be read. Reinstall the program.";
    return {};
}

}  // namespace

std::string SkinFolderFor(const std::string& programFolder, int language) {
    std::string base = programFolder;
    if (!base.empty() && base.back() != '/') base += '/';
    if (language == kLanguageEnglish) return base + "skin/2.0/EN";
    if (language == kLanguageChinese) return base + "skin/2.0/CN";
    return {};
}

bool LoadLanguageResources(const std::string& path, std::string* error) {
    ResourceTexts resources;
    // The user's own choice (stored where the program folder cannot be written) comes first.
    if (!LoadResourceTexts(path, resources, error, ReadUserLanguage(UserLanguagePath())))
        return false;
    std::vector<std::string> texts;
    texts.reserve(resources.texts.size() + 1);
    texts.emplace_back();  // numbers start at 1
    for (auto& t : resources.texts) texts.push_back(std::move(t));
    App().SetMessageTexts(std::move(texts));
    App().SetLanguage(resources.language);
    SetDeviceTextLanguage(resources.language);  // device texts follow the program's language
    return true;
}

int RunStudio(int argc, char** argv) {
    const std::string automationSocket = ui::automation::TakeAutomationArg(argc, argv);
    // At most one project file to open; anything else is not understood.
    std::string projectFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (projectFile.empty() && !arg.empty() && arg[0] != '-') {
            projectFile = arg;
            continue;
        }
        std::fprintf(stderr,
                     "zmt-studio: unknown argument %s\n"
                     "usage: zmt-studio [--automation SOCKET] [PROJECT.ZMTProj]\n",
                     argv[i]);
        return 2;
    }

    // Ctrl+C and a polite kill end the program like Quit.
    ui::MessageLoop::Instance().QuitOnSignals();

    // 1. The program folder for the UI library.
    const std::string programFolder = ProgramFolder();
    ui::PaintManager::SetInstancePath(programFolder);

    // 2. The texts of the selected language; without them nothing can be shown right.
    std::string error;
    if (!LoadLanguageResources(ResourceDatabasePath(), &error)) {
        TellStartFailure(error);
        return kExitStartFailed;
    }

    // 3. The skin folder of the language (none for a language other than 1 or 2).
    const std::string skin = SkinFolderFor(programFolder, App().GetLanguage());
    if (skin.empty()) {
        TellStartFailure("No language is selected in " + ResourceDatabasePath() +
                         " (its Language table marks no row). Reinstall the program.");
        return kExitStartFailed;
    }
    if (std::string problem = SkinProblem(skin); !problem.empty()) {
        TellStartFailure(problem);
        return kExitStartFailed;
    }
    ui::PaintManager::SetResourcePath(skin);

    // 4. The window system and the communication cards.
    if (!ui::InitBackend(&error)) {
        std::fprintf(stderr, "zmt-studio: %s\n", error.c_str());
        return kExitStartFailed;
    }
    if (!App().Rs485Card()) InstallCards(App());
    // The line settings saved by the settings window are in effect from the start (a
    // project opened later brings its own): the links open with them and the window shows
    // them.
    LoadSavedCommSettings(UserCommConfigFolder(SkinLanguageName()), skin, App().Links().Settings());

    // 5. The main window; its creation starts the bus.
    auto window = std::make_unique<MainFrameWnd>();
    if (!window->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect)) {
        std::string text =
            "The main window could not be built from " + skin + "/" + kMainLayoutFile + ".";
        for (const std::string& m : window->BuildMessages()) text += "\n" + m;
        window.reset();
        TellStartFailure(text);
        App().Bus().StopWorkers();
        ui::ShutdownBackend();
        return kExitStartFailed;
    }
    // 6. Centred, then maximised; 7. known to the rest of the program.
    window->CenterWindow();
    window->ShowWindow(true);
    window->SendMessage(ui::msg::kSysCommand, ui::msg::kScMaximize);
    App().SetMainWindow(window.get());

    ui::automation::AutomationServer automation;
    if (!automationSocket.empty() && !automation.Start(automationSocket, &error)) {
        std::fprintf(stderr, "zmt-studio: automation: %s\n", error.c_str());
    }

    // 8. The project given on the command line, as "LoadProject" would open it.
    if (!projectFile.empty()) {
        window->Controller().Projects().LoadProjectFile(projectFile);
        window->Controller().Projects().FinishProjectChange();
    }

    // 9. The message loop, until a quit message.
    const int code = ui::MessageLoop::Instance().Run();

    // 10. Everything that runs on its own stops before the context goes.
    automation.Stop();
    App().SetMainWindow(nullptr);
    window.reset();
    App().Bus().StopWorkers();
    ui::ClearSkinImageCache();
    ui::ShutdownBackend();
    return code;
}

}  // namespace zmt
