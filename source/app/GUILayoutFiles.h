#pragma once

#include <wx/string.h>

class wxAuiManager;

/// The layout of the main frame's toolbars and side panels as text files:
/// each file holds one entry, "Layout", whose value is the dock manager's
/// perspective text. Keeps the layout as built (`getFactoryPerspective`) and
/// the one last read from a file (`getLastLoadedPerspective`; the factory one
/// until a file is read).
///
/// The dock manager is not owned and must outlive this object. GUI thread
/// only.
class GUILayoutFiles
{
public:
    /// "LumaretGUILayout.cfg".
    static const char* const kDefaultFileName;

    explicit GUILayoutFiles(wxAuiManager* manager) : manager(manager) {}

    /// The user's default layout file: "LumaretGUILayout.cfg" in the
    /// program's configuration folder (`GUI::UserFolders::configFolder`).
    static wxString getUserDefaultFile();
    /// The system-wide default: "LumaretGUILayout.cfg" in the data folder.
    static wxString getSystemDefaultFile();
    /// The dialogs' wildcard: " GUI layout file|*.cfg|All files (*.*)|*.*".
    static wxString getWildcard();

    /// Remembers the current layout as the factory layout (once the frame is
    /// built).
    void keepFactoryPerspective();
    /// Loads the user's default file when it exists, else the system-wide one
    /// when it exists; then makes the factory layout the last loaded one when
    /// no file was read. Throws what `load` throws (the last loaded layout is
    /// then the factory one). A user's file that is corrupt is first set
    /// aside (`GUI::SetAsideFile`), so the next start begins with the default
    /// layout again; `getSetAside` tells where it went.
    void loadDefault();

    /// The user's default file that the last `loadDefault` found corrupt:
    /// its path, and its copy's (empty when it could not be moved, `reason`
    /// then says why). All empty when there was none.
    struct SetAside
    {
        wxString file;
        wxString copy;
        wxString reason;
    };
    const SetAside& getSetAside() const { return setAside; }

    /// Writes the current layout to `fileName` through a temporary file in
    /// the same folder that replaces it only once it is complete, so a failed
    /// write leaves an existing file as it was. Throws `FileSaveException`
    /// code 4: "Saving failed. Possibly there is not enough disk space, or you
    /// lack access permissions." with "Could not open the file for writing."
    /// when the file cannot be made, with empty details when writing fails.
    void save(const wxString& fileName);
    /// Reads `fileName` and applies its layout, which then becomes the last
    /// loaded one. Throws `FileLoadException` "File not found" (code 0) when
    /// it cannot be opened, "File appears to be corrupt" with "No GUI layout
    /// information found." (code 2) when the file is larger than
    /// `GUI::GUILayoutCheck::kMaxBytes`, holds no "Layout" entry, or one that
    /// `GUI::GUILayoutCheck` or the dock manager refuses; the layout is then
    /// unchanged.
    void load(const wxString& fileName);
    /// Applies the last loaded layout again (the file is not read).
    void reload();
    /// Applies the factory layout; the last loaded one stays.
    void reset();

    const wxString& getFactoryPerspective() const { return factoryPerspective; }
    const wxString& getLastLoadedPerspective() const { return lastLoadedPerspective; }

private:
    wxAuiManager* manager;
    wxString factoryPerspective;
    wxString lastLoadedPerspective;
    SetAside setAside;
};
