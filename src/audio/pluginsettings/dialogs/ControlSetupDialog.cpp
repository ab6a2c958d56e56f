/*
 * Fills the shared setup dialog with the MIDI and automation record of one plug-in parameter. The
 * constructor registers an object under a text key for each editable value, and GetHeaderCells and
 * GetControlCells then describe the table as two parallel lists, the control cells naming the keys
 * they edit. The direction flag m_output runs through all of it: it decides whether the automation
 * column exists, which channels are allowed, how the title reads and how the curves are labelled.
 * A column added to one list therefore needs its counterpart in the other and, if it edits
 * something, a key registered under the same condition.
 */
#include "audio/pluginsettings/dialogs/ControlSetupDialog.h"

#include "audio/pluginsettings/dialogs/SetupDialogObjects.h"

namespace Tovik::Audio::Plugin {

namespace {

// Used as the count minus one for the top of the curve's range, so the stored curve runs from 0 to
// 12.
constexpr int kControlSetupCurveCount = 13;

} // namespace

CGUIControlSetupDialog::CGUIControlSetupDialog(IMIDICCSetting& setting, IConstMIDICCMessage& source,
                                               const DataModel::Objects::IConstParamInfo& paramInfo,
                                               Core::ICapture& gestureTarget, bool output)
    : TGUISetupDialogBase(setting, source, gestureTarget)
    , m_paramInfo(paramInfo)
    , m_output(output) {
    using namespace SetupDialogObjects;
    using DataModel::Objects::CParamInfo;
    using S = IMIDICCSetting;
    // One event serves all the setting objects below, since the record reports its changes as a
    // whole and not field by field.
    Core::IEventProvider* changed = GetRecordChangedEvent();
    if (m_output)
        AddModelObject("automationEnabled",
                       NewSettingObject<CSettingSwitch>(setting, &S::IsAutomationEnabled,
                                                        &S::SetAutomationEnabled, changed,
                                                        CParamInfo(0, 0, 1, 0)));
    AddModelObject("midiEnabled",
                   NewSettingObject<CSettingSwitch>(setting, &S::IsMIDIEnabled, &S::SetMIDIEnabled,
                                                    changed, CParamInfo(0, 0, 1, 0)));
    // Channel 0 (any channel) only makes sense for what the plug-in receives.
    const int lowestChannel = m_output ? 1 : 0;
    // The lowest channel doubles as the default: an input gets 0 to 16 starting from 0, an output
    // 1 to 16 starting from 1.
    AddModelObject("channel", NewSettingObject<CSettingInteger>(
                                  setting, &S::GetChannel, &S::SetChannel, changed,
                                  CParamInfo(1, lowestChannel, 16, lowestChannel)));
    // The limits are those of a MIDI controller number; 65 is only the default.
    AddModelObject("number",
                   NewSettingObject<CSettingInteger>(setting, &S::GetNumber, &S::SetNumber, changed,
                                                     CParamInfo(1, 0, 127, 65)));
    AddModelObject("curve", NewSettingObject<CSettingCurve>(
                                setting, &S::GetCurve, &S::SetCurve, changed,
                                CParamInfo(1, 0, kControlSetupCurveCount - 1,
                                           DataModel::Objects::kParamValueCurveLinear)));
    // The range ends read and write as the parameter itself does.
    CParamInfo range(paramInfo);
    // Both ends keep the parameter's full limits and differ only in their default. A parameter
    // that runs from -60 to 12 gives the minimum a default of -60 and the maximum one of 12.
    range.SetDefault(paramInfo.GetMin());
    AddModelObject(
        "min", NewSettingObject<CSettingRangeEnd>(setting, &S::GetMin, &S::SetMin, changed, range));
    range.SetDefault(paramInfo.GetMax());
    AddModelObject(
        "max", NewSettingObject<CSettingRangeEnd>(setting, &S::GetMax, &S::SetMax, changed, range));
    AddLearnObject();
}

CGUIControlSetupDialog::~CGUIControlSetupDialog() = default;

std::string CGUIControlSetupDialog::GetTitleText() const {
    // A null name becomes an empty pair of quotes, because a std::string must not be built from a
    // null pointer.
    const char* name = m_paramInfo.GetName();
    return std::string("\"") + (name != nullptr ? name : "") + "\"" +
           (m_output ? " - MIDI & Automation Output Settings"
                     : " - MIDI & Automation Input Settings");
}

// The order here is the column order and has to match GetControlCells entry for entry: nine cells
// for an input, ten for an output. The three null cells stand above the Learn button and the two
// empty columns after it. The flag is true where the second line completes the title, and false
// for the range hints and the blanks.
std::vector<CGUIControlSetupDialog::SHeaderCell> CGUIControlSetupDialog::GetHeaderCells() const {
    std::vector<SHeaderCell> cells;
    if (m_output)
        cells.push_back({"Enable", "Autom.", true});
    cells.insert(cells.end(), {{"Enable", "MIDI", true},
                               {"Channel", m_output ? "(1-16)" : "(0-16)", false},
                               {"CC", "(0-127)", false},
                               {nullptr, nullptr, false},
                               {nullptr, nullptr, false},
                               {nullptr, nullptr, false},
                               {"Control", "Response", true},
                               {"Control", "Min", true},
                               {"Control", "Max", true}});
    return cells;
}

// The automation cell depends on the same m_output test as the registration of its key in the
// constructor, so the cell and the object behind it appear together or not at all.
std::vector<CGUIControlSetupDialog::SControlCell> CGUIControlSetupDialog::GetControlCells() const {
    std::vector<SControlCell> cells;
    if (m_output)
        cells.push_back({EControl::kCheckBox, "automationEnabled", 20, 20});
    cells.insert(cells.end(), {{EControl::kCheckBox, "midiEnabled", 20, 20},
                               {EControl::kEditBox, "channel", 30, 20},
                               {EControl::kEditBox, "number", 30, 20},
                               {EControl::kLearnButton, "learn", 60, 25},
                               {EControl::kEmpty, nullptr, 0, 0},
                               {EControl::kEmpty, nullptr, 0, 0},
                               {EControl::kResponseList, "curve", 72, 22},
                               {EControl::kRangeText, "min", 70, 14},
                               // The text's own height replaces both heights once it is drawn; the
                               // maximum's 10 (not 14) is kept as the layout has always had it.
                               {EControl::kRangeText, "max", 70, 10}});
    return cells;
}

// Only the wording follows the direction. The index is passed on unreversed, because it is also
// the curve value that gets stored.
const char* CGUIControlSetupDialog::GetResponseItem(int index) const {
    return GetParamValueCurveItemLabel(index, m_output);
}

} // namespace Tovik::Audio::Plugin
