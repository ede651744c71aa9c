#include "app/GUILayoutFiles.h"

#include "GUI/common/SetAsideFile.h"
#include "GUI/common/UserFolders.h"

#include "GUI/common/GUILayoutCheck.h"
#include "GUI/common/wx/DataDirectory.h"
#include "foundation/FileLoadException.h"
#include "foundation/FileSaveException.h"

#include <wx/aui/framemanager.h>
#include <wx/fileconf.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sstream.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

const char* const GUILayoutFiles::kDefaultFileName = "LumaretGUILayout.cfg";

namespace
{

const char* const kSaveFailedTitle =
    "Saving failed. Possibly there is not enough disk space, or you lack access permissions.";

} // namespace

wxString GUILayoutFiles::getUserDefaultFile()
{
    return wxString::FromUTF8(GUI::UserFolders::configFolder()) + wxFILE_SEP_PATH + kDefaultFileName;
}

wxString GUILayoutFiles::getSystemDefaultFile()
{
    return GUI::getDataFilePath(kDefaultFileName);
}

wxString GUILayoutFiles::getWildcard()
{
    return wxGetTranslation(" GUI layout file|*.cfg|All files (*.*)|*.*");
}

void GUILayoutFiles::keepFactoryPerspective()
{
    factoryPerspective = manager->SavePerspective();
}

void GUILayoutFiles::loadDefault()
{
    struct FactoryUnlessLoaded
    {
        GUILayoutFiles* files;
        ~FactoryUnlessLoaded()
        {
            if (files->lastLoadedPerspective.empty())
                files->lastLoadedPerspective = files->factoryPerspective;
        }
    } fallback{this};

    setAside = SetAside();
    const wxString user = getUserDefaultFile();
    if (wxFileExists(user)) {
        try {
            load(user);
        } catch (const FileLoadException& error) {
            // Left where it is, it would be refused at every start.
            if (error.getCode() == 2) {
                std::string reason;
                setAside.file = user;
                setAside.copy = wxString::FromUTF8(GUI::SetAsideFile::setAside(user.utf8_string(), &reason));
                setAside.reason = wxString::FromUTF8(reason);
            }
            throw;
        }
        return;
    }
    const wxString system = getSystemDefaultFile();
    if (wxFileExists(system))
        load(system);
}

void GUILayoutFiles::save(const wxString& fileName)
{
    const wxString path = wxFileName(fileName).GetFullPath();
    // The stream logs its own system error; the exception says it instead.
    wxLogNull quiet;
    wxTempFileOutputStream stream(path);
    if (!stream.IsOk())
        throw FileSaveException(kSaveFailedTitle,
                                wxGetTranslation("Could not open the file for writing.").utf8_string(), 4);

    // Built from an empty stream, so the file holds the layout and nothing of
    // the program's own settings.
    wxStringInputStream empty(wxEmptyString);
    wxFileConfig config(empty, wxConvAuto());
    config.Write("Layout", manager->SavePerspective());
    if (!config.Save(stream, wxConvAuto()) || !stream.Commit()) {
        stream.Discard();
        throw FileSaveException(kSaveFailedTitle, "", 4);
    }
}

void GUILayoutFiles::load(const wxString& fileName)
{
    const auto corrupt = [] {
        return FileLoadException(FileLoadException::CORRUPT,
                                 wxGetTranslation("No GUI layout information found.").utf8_string());
    };
    const wxString path = wxFileName(fileName).GetFullPath();
    wxString text;
    bool found = false;
    {
        wxLogNull quiet;
        if (!wxFileExists(path))
            throw FileLoadException(FileLoadException::NOT_FOUND);
        wxFileInputStream stream(path);
        if (!stream.IsOk())
            throw FileLoadException(FileLoadException::NOT_FOUND);
        // Checked before the configuration reads it: the reader keeps several
        // copies of a line in memory.
        const wxFileOffset size = stream.GetLength();
        if (size == wxInvalidOffset || size > static_cast<wxFileOffset>(GUI::GUILayoutCheck::kMaxBytes))
            throw corrupt();
        wxFileConfig config(stream, wxConvAuto());
        found = config.Read("Layout", &text);
    }
    // The dock manager trusts its input (a huge layer number makes it loop for
    // ever), so only a text of the form it writes itself reaches it.
    if (!found || !GUI::GUILayoutCheck::isAcceptable(text.utf8_string()) || !manager->LoadPerspective(text, true))
        throw corrupt();
    lastLoadedPerspective = text;
}

void GUILayoutFiles::reload()
{
    manager->LoadPerspective(lastLoadedPerspective, true);
}

void GUILayoutFiles::reset()
{
    manager->LoadPerspective(factoryPerspective, true);
}
