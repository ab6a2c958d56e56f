#pragma once

#include <set>
#include <string>

namespace Tovik::AppEngine {

// What the pages (sub-skins) of one outermost skin told the user of their loads. A document is
// told once per load of the outermost skin, however many pages and collection items use it and
// however often they reload: a page in every item of a collection would otherwise bring one box
// per item at each open and zoom. While the outermost skin's window is being destroyed no box
// comes up at all: a host closing the view must not meet one inside its close.
//
// Shared by count between a skin, its sub-skins and its collection items. GUI thread only.
class CPageReportBook {
public:
    // True the first time for the document since the last Restart.
    bool Claim(const std::string& document) { return m_told.insert(document).second; }
    // A new load of the outermost skin: every document may be told again.
    void Restart() { m_told.clear(); }
    void SetBoxesHeld(bool held) { m_boxesHeld = held; }
    bool AreBoxesHeld() const { return m_boxesHeld; }

private:
    std::set<std::string> m_told;
    bool m_boxesHeld = false;
};

} // namespace Tovik::AppEngine
