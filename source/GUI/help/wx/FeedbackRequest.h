#pragma once

#include <memory>

namespace GUI
{
class FeedbackPrompt;
}

/// Asking the user, at exit, for feedback on the maker's survey page. The
/// answer lives in the per-user configuration under "FeedbackState" as the
/// toolkit's dialog identifier: 5103 (yes) feedback given, 5104 (no, also
/// when missing or unknown) remind later, 5101 (cancel) never ask again.
/// GUI thread only.

/// Asks (`requestFeedback`) unless the state is 5101 or 5103.
void maybeRequestFeedback();
/// Shows the request, stores its answer, then opens the survey page (yes)
/// or tells where feedback can be given later (any other answer).
void requestFeedback();
/// Stores 5103 and opens the survey page in the browser.
void openFeedbackSurvey();

/// Replaces the toolkit's message dialogs that ask the request and tell the
/// "Give Feedback Anytime" notice (tests answer them); null restores those.
void setFeedbackPrompt(std::shared_ptr<GUI::FeedbackPrompt> prompt);
