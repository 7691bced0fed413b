/*
 * Answers file dialogs from a script instead of showing a window. Selectors share one process-wide
 * state, whose queue is used first in, first out. Both ways of running a dialog go through
 * answer(), which records the settings and takes one entry, so answers must be pushed beforehand.
 */
#include "platform/vstgui/CNewFileSelector.h"

#include <deque>
#include <mutex>
#include <optional>

namespace {

struct SelectorState {
    std::mutex mutex;
    std::deque<std::optional<std::string>> answers;  // nullopt: Cancel
    bool failCreate = false;
    CNewFileSelector::Shown last;
    int shown = 0;
};

SelectorState& selectorState()
{
    static SelectorState s;
    return s;
}

}  // namespace

CMessageId CNewFileSelector::kSelectEndMessage = "CNewFileSelector Select End Message";

CNewFileSelector* CNewFileSelector::create(CFrame* parent, Style style)
{
    SelectorState& s = selectorState();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The refusal is used up here, so the following create() succeeds again.
    if (s.failCreate) {
        s.failCreate = false;
        return nullptr;
    }
    return new CNewFileSelector(parent, style);
}

void CNewFileSelector::answer()
{
    SelectorState& s = selectorState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.last.style = style_;
    s.last.title = title_;
    s.last.initialDirectory = initialDirectory_;
    s.last.defaultSaveName = defaultSaveName_;
    s.last.extensions = extensions_;
    ++s.shown;
    selected_.clear();
    if (!s.answers.empty()) {
        // Tests for a stored path, not a non-empty one: after pushAnswer("") one file counts as
        // selected and runModal() returns true.
        if (s.answers.front())
            selected_.push_back(*s.answers.front());
        s.answers.pop_front();
    }
}

bool CNewFileSelector::run(CBaseObject* delegate)
{
    // answer() releases the mutex on return, so the delegate may push answers or run another
    // dialog without deadlock.
    answer();
    if (delegate)
        delegate->notify(this, kSelectEndMessage);
    return true;
}

bool CNewFileSelector::runModal()
{
    answer();
    return !selected_.empty();
}

void CNewFileSelector::pushAnswer(const std::string& path)
{
    std::lock_guard<std::mutex> lock(selectorState().mutex);
    selectorState().answers.emplace_back(path);
}

void CNewFileSelector::pushCancel()
{
    std::lock_guard<std::mutex> lock(selectorState().mutex);
    selectorState().answers.emplace_back(std::nullopt);
}

// The last settings and the shown count survive this, so compare shownCount() before and after.
void CNewFileSelector::clearAnswers()
{
    std::lock_guard<std::mutex> lock(selectorState().mutex);
    selectorState().answers.clear();
    selectorState().failCreate = false;
}

void CNewFileSelector::failNextCreate()
{
    std::lock_guard<std::mutex> lock(selectorState().mutex);
    selectorState().failCreate = true;
}

const CNewFileSelector::Shown& CNewFileSelector::lastShown() { return selectorState().last; }

int CNewFileSelector::shownCount()
{
    std::lock_guard<std::mutex> lock(selectorState().mutex);
    return selectorState().shown;
}
