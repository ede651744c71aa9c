#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>
#include <string>

class wxAnimationCtrl;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxSimplebook;
class wxStaticText;
class wxTextCtrl;

namespace Networking
{
class OVTUploader;
class wxCURLConnectionEvent;
class wxCURLConnectionEventPipe;
} // namespace Networking

namespace ProcessingEngine
{
class Image;
class InRAMImageFile;
} // namespace ProcessingEngine

namespace GUI
{

class OnlineSettings;
class SimpleImagePreview;
class TimedMessagePopup;

/// The print service's dialog: shows the photograph with a caption field,
/// lets the user pick the service's country site and accept its user
/// agreement, encodes and uploads the photograph to the upload service with
/// progress and Cancel, and on success opens the design page of the uploaded
/// photograph in the browser and closes itself after 6000 ms.
///
/// Made once, on the first publishing, as a child of the main window and
/// reused: closing only hides it (and cancels a running upload). The
/// agreement check box gates Upload and Retry; while the user has not viewed
/// the agreement ("HaveReadZazzleUserAgreement") the window opens on the
/// notice page. The window acts on an upload's end only when it succeeded,
/// was not cancelled and the service's reply holds an http(s) address; the
/// encoded photograph lives until that end has arrived. Settings (addresses,
/// key, identifiers) come from `OnlineSettings` when the window is made;
/// publishing refuses plainly while they are incomplete.
///
/// Upload progress and end reach the window as `wxCURLConnectionEvent`s from
/// the uploader's worker. GUI thread only.
class PIOZazzleWindow : public wxDialog
{
public:
    enum Page
    {
        PAGE_NOTICE = 0,
        PAGE_UPLOADING = 1,
        PAGE_DONE = 2,
        PAGE_FAILED = 3,
        PAGE_PRINTS = 4,
        PAGE_CARDS = 5,
        PAGE_GIFT = 6
    };
    enum ActionMode
    {
        AB_CONTINUE,
        AB_UPLOAD,
        AB_CANCEL,
        AB_CLOSE,
        AB_RETRY
    };
    static constexpr int kCloseDelayMilliseconds = 6000;
    static constexpr int kJPEGQuality = 90;

    /// Builds the dialog, hidden. Throws what `OVTUploader` throws, and
    /// `Exception` when no OpenGL context exists yet for the preview.
    PIOZazzleWindow(std::shared_ptr<OnlineSettings> settings, const std::string& userAgent,
                    const std::string& applicationTag, const std::string& trackingQuery, wxWindow* parent);
    ~PIOZazzleWindow() override;

    /// The product kind's texts (0 prints, 1 cards, 2 gifts); other kinds
    /// throw `Exception` of kind `ET_INVALID_PARAMETERS`.
    static std::string getProductName(int kind);
    static std::string getProductShortHelp(int kind);
    static std::string getProductLongHelp();

    /// Stores `image` and its name for the next upload, shows it in the
    /// preview and selects the first page (the notice until the agreement
    /// was viewed, else the product page).
    void setImage(std::shared_ptr<ProcessingEngine::Image> image, const std::string& imageName);
    /// `setImage`, then shows the dialog modally; returns the modal result.
    int publish(std::shared_ptr<ProcessingEngine::Image> image, const std::string& imageName);

    void setProductKind(int kind);
    int getProductKind() const { return productKind; }
    /// Selects the product kind's page in upload mode; false, changing
    /// nothing, for an unknown kind.
    bool goToProductPage();
    void setActionButton(ActionMode mode);
    ActionMode getActionMode() const { return actionMode; }

    /// Preselects the country site (saved choice, else the system locale,
    /// else the USA); true when a row was selected.
    bool selectDefaultCountry();
    std::string makeAgreementURL() const;
    /// The design page of the uploaded photograph with its caption. Throws
    /// `Exception` "An unknown error occurred" / "Corrupt data; invalid
    /// product type" for a kind other than 2.
    std::string makeDesignURL() const;
    std::string buildDesignURL(const std::string& extraQuery) const;

    void startUpload();
    void showFailedPage(const wxString& headline, const wxString& text);
    void showDonePage();

    // The parts, for tests.
    wxChoice* getCountryChoice() const { return countryChoice; }
    wxSimplebook* getBook() const { return book; }
    int getSelectedPage() const;
    wxCheckBox* getAgreementCheckBox() const { return agreementCheckBox; }
    wxHyperlinkCtrl* getAgreementLink() const { return agreementLink; }
    wxStaticText* getMessageText() const { return messageText; }
    wxButton* getActionButton() const { return actionButton; }
    wxButton* getViewAgreementButton() const { return viewAgreementButton; }
    wxTextCtrl* getCaptionField() const { return captionField; }
    wxGauge* getGauge() const { return uploadGauge; }
    wxStaticText* getUploadStatusText() const { return uploadStatusText; }
    wxStaticText* getFailureHeadline() const { return failureHeadline; }
    wxStaticText* getFailureText() const { return failureText; }
    SimpleImagePreview* getPreview() const { return preview; }
    TimedMessagePopup* getMessagePopup() const { return messagePopup; }
    bool isCloseTimerRunning() const { return closeTimer.IsRunning(); }
    Networking::OVTUploader* getUploader() const { return uploader.get(); }
    const std::shared_ptr<ProcessingEngine::InRAMImageFile>& getEncodedFile() const { return encodedFile; }
    /// The encoded photograph of the running upload, held until its end.
    const std::shared_ptr<ProcessingEngine::InRAMImageFile>& getUploadingFile() const { return uploadingFile; }

private:
    void buildWindow();
    wxWindow* buildNoticePage();
    wxWindow* buildUploadingPage();
    wxWindow* buildDonePage();
    wxWindow* buildFailedPage();
    wxWindow* buildCaptionPage();
    std::string selectedCode() const;
    std::string selectedLanguage() const;
    void showAgreementControls(bool show);

    void onHelp(wxCommandEvent& event);
    void onCountryChosen(wxCommandEvent& event);
    void onActionButton(wxCommandEvent& event);
    void onViewAgreement(wxCommandEvent& event);
    void onAgreementLink(wxHyperlinkEvent& event);
    void onClose(wxCloseEvent& event);
    void onUploadProgress(Networking::wxCURLConnectionEvent& event);
    void onUploadFinished(Networking::wxCURLConnectionEvent& event);
    void onCloseTimer(wxTimerEvent& event);

    std::shared_ptr<OnlineSettings> settings;
    std::string trackingQuery;
    int productKind = 0;
    bool haveRead = false;
    ActionMode actionMode = AB_CONTINUE;
    /// A cancel (the Cancel button or closing) was asked for the running
    /// upload: its end opens nothing.
    bool cancelRequested = false;

    wxStaticText* headlineText = nullptr;
    wxChoice* countryChoice = nullptr;
    wxSimplebook* book = nullptr;
    wxStaticText* noticeText = nullptr;
    wxButton* viewAgreementButton = nullptr;
    wxCheckBox* agreementCheckBox = nullptr;
    wxHyperlinkCtrl* agreementLink = nullptr;
    wxStaticText* messageText = nullptr;
    wxButton* actionButton = nullptr;
    TimedMessagePopup* messagePopup = nullptr;
    wxStaticText* uploadStatusText = nullptr;
    wxAnimationCtrl* uploadThrobber = nullptr;
    wxGauge* uploadGauge = nullptr;
    wxAnimationCtrl* doneThrobber = nullptr;
    wxTimer closeTimer;
    wxStaticText* failureHeadline = nullptr;
    wxStaticText* failureText = nullptr;
    SimpleImagePreview* preview = nullptr;
    wxTextCtrl* captionField = nullptr;

    std::shared_ptr<ProcessingEngine::Image> image;
    std::string imageName;
    std::shared_ptr<ProcessingEngine::InRAMImageFile> encodedFile;
    std::shared_ptr<ProcessingEngine::InRAMImageFile> uploadingFile;
    std::shared_ptr<Networking::OVTUploader> uploader;
    std::shared_ptr<Networking::wxCURLConnectionEventPipe> pipe;
};

} // namespace GUI
