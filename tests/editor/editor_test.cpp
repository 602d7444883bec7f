// The editor through the plug-in, as a host drives it: layout and lifecycle, control to
// parameter (each automation checked at the recording host), parameter to control, metering,
// text conversions and the hotkeys. The panel is headless; its look is checked by pixels.
#include <cmath>
#include <cstring>

#include "editor_fixture.h"

using namespace editortest;

namespace {

// ---- Layout and lifecycle -------------------------------------------------------------------

TEST_F(EditorTest, WindowRectangleIsKnownBeforeTheFirstOpen) {
    vst2::ERect* r = nullptr;
    ASSERT_EQ(dispatch(vst2::kEffEditGetRect, 0, 0, &r), 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->top, 0);
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->bottom, 293);
    EXPECT_EQ(r->right, 439);
    EXPECT_TRUE(plugin->getAeffect()->flags & vst2::kEffectFlagHasEditor);
    EXPECT_EQ(frame(), nullptr);
}

TEST_F(EditorTest, DefaultProgramPanel) {
    open();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->getNbViews(), kViewCount);
    EXPECT_TRUE(matchesGolden("default_panel", pixels(), 439, 293));

    EXPECT_EQ(view(kRatioKnobView)->getValue(), 1.0f);
    EXPECT_STREQ(view<CTextEdit>(kRatioEditView)->getText(), "100");
    EXPECT_EQ(view(kSmoothingKnobView)->getValue(), 1.0f);
    EXPECT_STREQ(view<CTextEdit>(kSmoothingEditView)->getText(), "100");
    EXPECT_EQ(view(kCalibrationKnobView)->getValue(), 25.0f / 51.0f);
    EXPECT_STREQ(view<CTextEdit>(kCalibrationEditView)->getText(), "440");
    EXPECT_EQ(view(kScale1ButtonView)->getValue(), 1.0f);
    EXPECT_EQ(view(kScale2ButtonView)->getValue(), 0.0f);
    EXPECT_EQ(menuText(kScale1MenuView), "CHROMATIC");
    EXPECT_EQ(menuText(kScale2MenuView), "MAJOR");
    EXPECT_EQ(menuText(kKeyMenuView), "C");
    EXPECT_EQ(menuText(kMidiChannelMenuView), "1");
    EXPECT_EQ(litKeys(), 0xFFF);
    EXPECT_EQ(menuText(kInhibitHotkeyMenuView), "MOUSE");
    EXPECT_EQ(menuText(kScaleHotkeyMenuView), "NONE");
    EXPECT_EQ(view(kNoteDisplayView)->getValue(), -100.0f);
    EXPECT_EQ(view(kMeterView)->getValue(), -100.0f);
    EXPECT_TRUE(automations().empty());
}

TEST_F(EditorTest, OpenCloseOpenGivesTheSamePanel) {
    open();
    const std::vector<uint32_t> first = pixels();
    close();
    EXPECT_EQ(frame(), nullptr);
    EXPECT_FALSE(editor->isOpen());
    idle();  // nothing to do while closed
    open();
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->getNbViews(), kViewCount);
    EXPECT_TRUE(pixels() == first);
    // A host that opens twice without closing gets one panel, the same again.
    ASSERT_EQ(dispatch(vst2::kEffEditOpen), 0);
    idle();
    EXPECT_EQ(frame()->getNbViews(), kViewCount);
    EXPECT_TRUE(pixels() == first);
}

TEST_F(EditorTest, ControlClickResetsTheKnobs) {
    setPlain(kParamCalibration, 460);
    setPlain(kParamRatio, 10);
    open();
    clickView(kCalibrationKnobView, kControl);
    clickView(kRatioKnobView, kControl);
    clickView(kSmoothingKnobView, kControl);
    idle();
    EXPECT_EQ(plain(kParamCalibration), 440);
    EXPECT_EQ(plain(kParamRatio), 50);
    EXPECT_EQ(plain(kParamSmoothing), 50);
    EXPECT_STREQ(view<CTextEdit>(kCalibrationEditView)->getText(), "440");
    EXPECT_STREQ(view<CTextEdit>(kRatioEditView)->getText(), "50");
    const std::vector<Automation> want = {
        {kParamCalibration, 25.0f / 51.0f}, {kParamRatio, 0.5f}, {kParamSmoothing, 0.5f}};
    EXPECT_EQ(automations(), want);
}

// ---- Control to parameter: every automation arrives at the host with index and value ----------

TEST_F(EditorTest, KnobDragIsAutomatedInsideAnEditGesture) {
    open();
    const CPoint c = centreOf(kRatioKnobView);
    frame()->mouseDown(c, kLButton);
    frame()->mouseMoved(CPoint(c.x, c.y + 40), kLButton);  // linear mode: down lowers
    frame()->mouseUp(CPoint(c.x, c.y + 40), kLButton);
    idle();
    const std::vector<Automation> got = automations();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().index, kParamRatio);
    EXPECT_LT(got.back().value, 1.0f);
    EXPECT_EQ(got.back().value, get(kParamRatio));
    EXPECT_EQ(view(kRatioKnobView)->getValue(), get(kParamRatio));
    const auto calls = host.calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().opcode, vst2::kHostBeginEdit);
    EXPECT_EQ(calls.front().index, kParamRatio);
    EXPECT_EQ(calls.back().opcode, vst2::kHostEndEdit);
    EXPECT_EQ(calls.back().index, kParamRatio);
}

TEST_F(EditorTest, ScaleButtonsSelectTheSlot) {
    open();
    const std::vector<uint32_t> before = pixels();
    clickView(kScale1ButtonView);     // the lit one: stays lit, sends #1 again
    EXPECT_TRUE(pixels() == before);  // never drawn dark, not even until the next idle
    idle();
    EXPECT_TRUE(pixels() == before);
    EXPECT_EQ(view(kScale1ButtonView)->getValue(), 1.0f);
    EXPECT_EQ(view(kScale2ButtonView)->getValue(), 0.0f);
    clickView(kScale2ButtonView);
    EXPECT_EQ(view(kScale1ButtonView)->getValue(), 0.0f);  // the editor's own change: at once
    idle();
    EXPECT_EQ(view(kScale1ButtonView)->getValue(), 0.0f);
    EXPECT_EQ(view(kScale2ButtonView)->getValue(), 1.0f);
    EXPECT_EQ(litKeys(), 0xAB5);  // slot #2: C major
    const std::vector<Automation> want = {{kParamSelectScale, 0.0f}, {kParamSelectScale, 1.0f}};
    EXPECT_EQ(automations(), want);
    // The buttons' gestures are reported for Select scale, never for an editor-only tag.
    for (const HostCall& c : host.calls()) {
        if (c.opcode == vst2::kHostBeginEdit || c.opcode == vst2::kHostEndEdit) {
            EXPECT_EQ(c.index, kParamSelectScale);
        }
    }
}

TEST_F(EditorTest, MenusSetTheirParameters) {
    open();
    choose(kScale1MenuView, 9);         // BLUES
    choose(kScale2MenuView, 2);         // USER #2
    choose(kKeyMenuView, 2);            // D
    choose(kMidiChannelMenuView, 15);   // channel 16
    choose(kInhibitHotkeyMenuView, 1);  // SHIFT
    choose(kScaleHotkeyMenuView, 8);    // NUM 2
    idle();
    const std::vector<Automation> want = {
        {kParamScale1, 9.0f / 15.0f}, {kParamScale2, 2.0f / 15.0f}, {kParamKey, 2.0f / 11.0f}, {kParamMidiChannel, 1.0f}, {kParamInhibitHotkey, 0.5f}, {kParamScaleHotkey, 0.8f}};
    EXPECT_EQ(automations(), want);
    EXPECT_EQ(plain(kParamScaleHotkey), 8);
    EXPECT_EQ(menuText(kScale1MenuView), "BLUES");
    EXPECT_EQ(menuText(kScale2MenuView), "USER #2");
    EXPECT_EQ(menuText(kKeyMenuView), "D");
    EXPECT_EQ(menuText(kMidiChannelMenuView), "16");
    EXPECT_EQ(menuText(kScaleHotkeyMenuView), "NUM 2");
    EXPECT_EQ(litKeys(), patternToMask(kScalePatterns[9], 2));  // BLUES in D
}

TEST_F(EditorTest, InhibitButtonWorksOnlyWithTheMouseHotkey) {
    open();
    const CPoint c = centreOf(kInhibitButtonView);
    frame()->mouseDown(c, kLButton);
    idle();
    EXPECT_EQ(plain(kParamInhibit), 1);
    frame()->mouseUp(c, kLButton);
    idle();
    EXPECT_EQ(plain(kParamInhibit), 0);
    std::vector<Automation> want = {{kParamInhibit, 1.0f}, {kParamInhibit, 0.0f}};
    EXPECT_EQ(automations(), want);

    setPlain(kParamInhibitHotkey, 2);  // CTRL
    idle();
    host.clear();
    const std::vector<uint32_t> before = pixels();
    frame()->mouseDown(c, kLButton);
    EXPECT_EQ(view(kInhibitButtonView)->getValue(), 0.0f);
    EXPECT_TRUE(pixels() == before);  // shows off at once
    frame()->mouseUp(c, kLButton);
    idle();
    EXPECT_EQ(plain(kParamInhibit), 0);
    EXPECT_TRUE(automations().empty());
}

// Scale #1 MAJOR in D; a click on the dark C key makes the slot its user scale holding D major,
// then adds C.
TEST_F(EditorTest, KeyClickTurnsAPatternScaleIntoTheUserScale) {
    setPlain(kParamScale1, 4);
    setPlain(kParamKey, 2);
    open();
    const int dMajor = patternToMask(kScalePatterns[4], 2);
    ASSERT_EQ(litKeys(), dMajor);
    clickView(kFirstKeyView + 0);
    idle();
    std::vector<Automation> want = {{kParamScale1, 2.0f / 15.0f}};
    for (int i = 0; i < 12; ++i) want.push_back({kParamScale1Notes + i, (dMajor >> i) & 1 ? 1.0f : 0.0f});
    want.push_back({kParamScale1Notes + 0, 1.0f});
    EXPECT_EQ(automations(), want);
    EXPECT_EQ(menuText(kScale1MenuView), "USER #1");
    EXPECT_EQ(litKeys(), dMajor | 1);
    EXPECT_EQ(dMajor, 0b101011010110);  // C# D E F# G A B
}

TEST_F(EditorTest, TheLastNoteOfAUserScaleStaysOn) {
    setPlain(kParamScale1, 2);
    for (int i = 0; i < 12; ++i) set(kParamScale1Notes + i, i == 9 ? 1.0f : 0.0f);
    open();
    ASSERT_EQ(litKeys(), 1 << 9);
    const std::vector<uint32_t> before = pixels();
    clickView(kFirstKeyView + 9);
    idle();
    EXPECT_TRUE(automations().empty());
    EXPECT_TRUE(keyLit(9));
    EXPECT_EQ(plain(kParamScale1Notes + 9), 1);
    EXPECT_TRUE(pixels() == before);
    // Another note can go off while one stays.
    clickView(kFirstKeyView + 4);
    clickView(kFirstKeyView + 9);
    idle();
    const std::vector<Automation> want = {{kParamScale1Notes + 4, 1.0f}, {kParamScale1Notes + 9, 0.0f}};
    EXPECT_EQ(automations(), want);
    EXPECT_EQ(litKeys(), 1 << 4);
}

TEST_F(EditorTest, MidiScaleShowsTheMidiNote) {
    setPlain(kParamScale1, 0);  // MIDI EFFECT
    open();
    COptionMenu* keys = menu(kKeyMenuView);
    EXPECT_EQ(keys->getNbEntries(), 13);
    EXPECT_EQ(menuText(kKeyMenuView), "--");
    EXPECT_EQ(litKeys(), 0);
    // Neither the key menu nor the keys take the mouse.
    clickView(kKeyMenuView);
    EXPECT_EQ(frame()->getPopup(), nullptr);
    clickView(kFirstKeyView + 3);
    EXPECT_TRUE(automations().empty());

    // A note-on reaches the editor from the audio thread's block, shown at the next idle.
    processBlock(256, 0.0f, {noteOn(10, 60)});
    EXPECT_EQ(menuText(kKeyMenuView), "--");
    idle();
    EXPECT_EQ(menuText(kKeyMenuView), "60");
    EXPECT_EQ(editor->getCurrentMidiNote(), 60);
    EXPECT_EQ(litKeys(), 1 << 0);
    processBlock(256, 0.0f, {noteOn(0, 70)});
    idle();
    EXPECT_EQ(menuText(kKeyMenuView), "70");
    EXPECT_EQ(litKeys(), 1 << 10);

    // Back to a pattern scale: the 13th entry goes, the key comes back.
    setPlain(kParamKey, 5);
    choose(kScale1MenuView, 4);
    idle();
    EXPECT_EQ(keys->getNbEntries(), 12);
    EXPECT_EQ(menuText(kKeyMenuView), "F");
    EXPECT_EQ(litKeys(), patternToMask(kScalePatterns[4], 5));
    clickView(kKeyMenuView);
    EXPECT_NE(frame()->getPopup(), nullptr);
}

TEST_F(EditorTest, MidiNoteBeforeOpenIsNotShown) {
    setPlain(kParamScale1, 1);  // MIDI CORRECTION
    processBlock(256, 0.0f, {noteOn(0, 64)});
    open();
    EXPECT_EQ(menuText(kKeyMenuView), "--");
    EXPECT_EQ(litKeys(), 0);
}

// ---- Text fields ------------------------------------------------------------------------------

TEST_F(EditorTest, TypedNumbersAreClampedAndRounded) {
    struct Case {
        int field;
        const char* typed;
        int parameter;
        float sent;
        const char* shown;
    };
    const Case cases[] = {
        {kRatioEditView, "1000", kParamRatio, 1.0f, "100"},
        {kCalibrationEditView, "400", kParamCalibration, 0.0f, "415"},
        {kSmoothingEditView, "12.6", kParamSmoothing, normalised(kParamSmoothing, 12.6f), "13"},
        {kCalibrationEditView, "abc", kParamCalibration, 0.0f, "415"},
        {kRatioEditView, "-5", kParamRatio, 0.0f, "0"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        set(c.parameter, 0.5f);
        idle();
        host.clear();
        type(c.field, c.typed);
        const std::vector<Automation> want = {{c.parameter, c.sent}};
        EXPECT_EQ(automations(), want);
        idle();
        EXPECT_STREQ(view<CTextEdit>(c.field)->getText(), c.shown);
        char out[kMaxTextSize];
        CTextEdit::TextEditConvert convert = c.parameter == kParamRatio ? &CorrectorEditor::ratioTextConvert
                                             : c.parameter == kParamSmoothing
                                                 ? &CorrectorEditor::smoothingTextConvert
                                                 : &CorrectorEditor::calibrationTextConvert;
        convert(c.typed, out);
        EXPECT_STREQ(out, c.shown);
    }
}

// "Click, type a number and press Enter": the click selects the field's number (shown in
// reverse), so that 3, 0, Enter in the Ratio field showing 50 sets 30, not 5030 (100).
TEST_F(EditorTest, ClickingAFieldSelectsItsNumberSoThatTypingReplacesIt) {
    setPlain(kParamRatio, 30);
    open();
    idle();
    const std::vector<uint32_t> shows30 = pixels();
    setPlain(kParamRatio, 50);
    idle();
    const std::vector<uint32_t> shows50 = pixels();
    clickView(kRatioEditView);
    idle();
    const CRect field = rectOf(kRatioEditView);
    int reversed = 0;  // yellow bar pixels behind the selected text
    for (int y = field.top; y < field.bottom; ++y)
        for (int x = field.left; x < field.right; ++x)
            reversed += frame()->getPixel(x, y) == 0xFFFF00u;
    EXPECT_GT(reversed, 40);
    for (char c : {'3', '0'}) {
        vst2::VstKeyCode k{};
        k.character = c;
        frame()->keyDown(k);
    }
    vst2::VstKeyCode enter{};
    enter.virt = vst2::kVKeyReturn;
    frame()->keyDown(enter);
    idle();
    EXPECT_EQ(plain(kParamRatio), 30);
    EXPECT_STREQ(view<CTextEdit>(kRatioEditView)->getText(), "30");
    EXPECT_TRUE(pixels() == shows30);
    EXPECT_FALSE(pixels() == shows50);
}

// While the field holds the text as typed, it is drawn through the conversion.
TEST_F(EditorTest, FieldDrawsTheConvertedText) {
    open();
    setPlain(kParamRatio, 100);
    idle();
    const std::vector<uint32_t> shows100 = pixels();
    setPlain(kParamRatio, 50);
    idle();
    ASSERT_FALSE(pixels() == shows100);
    view<CTextEdit>(kRatioEditView)->setText("1000");
    view(kRatioKnobView)->setValue(1.0f);
    idle();
    EXPECT_TRUE(pixels() == shows100);
}

// ---- Metering ---------------------------------------------------------------------------------

TEST_F(EditorTest, NoteNames) {
    const std::pair<float, const char*> cases[] = {
        {-100.0f, ""}, {0.0f, "C"}, {9.0f, "A"}, {10.5f, "A#"}, {11.0f, "B"}, {11.5f, ""}, {12.0f, ""}, {-0.5f, ""}, {NAN, ""}};
    for (const auto& [value, name] : cases) {
        char text[kMaxTextSize] = "x";
        CorrectorEditor::noteNameConvert(value, text);
        EXPECT_STREQ(text, name) << value;
    }
}

TEST_F(EditorTest, NoteDisplayAndMeterPixels) {
    open();
    const std::vector<uint32_t> empty = pixels();
    editor->setPitchClass(9.0f);
    editor->setCents(0.0f);
    idle();
    const std::vector<uint32_t> aInTune = pixels();
    EXPECT_FALSE(aInTune == empty);
    editor->setPitchClass(10.5f);
    idle();
    EXPECT_FALSE(pixels() == aInTune);
    editor->setPitchClass(11.5f);
    editor->setCents(-100.0f);
    idle();
    EXPECT_TRUE(pixels() == empty);
    // The pointer of 0 cents at the bar's centre column (299), from row 63.
    editor->setCents(0.0f);
    idle();
    EXPECT_EQ(frame()->getPixel(299, 63), 0xFFFF00u);
    EXPECT_NE(frame()->getPixel(299, 62), 0xFFFF00u);
}

// The audio thread's metering reaches the displays through the plug-in within one idle.
TEST_F(EditorTest, MeterFollowsTheVoice) {
    open();
    for (int b = 0; b < 60; ++b) processBlock(512, 440.0f);
    EXPECT_EQ(view(kNoteDisplayView)->getValue(), -100.0f);  // not before idle
    idle();
    EXPECT_EQ(view(kNoteDisplayView)->getValue(), 9.0f);
    EXPECT_NEAR(view(kMeterView)->getValue(), 0.0f, 5.0f);
    for (int b = 0; b < 30; ++b) processBlock(512, 0.0f);
    idle();
    EXPECT_EQ(view(kNoteDisplayView)->getValue(), -100.0f);
    EXPECT_EQ(view(kMeterView)->getValue(), -100.0f);
}

// A note held steadily across a close and reopen is named again after the next block, although
// the plug-in's meter did not change.
TEST_F(EditorTest, ReopenedPanelShowsAHeldNoteAfterTheNextBlock) {
    open();
    for (int b = 0; b < 60; ++b) processBlock(512, 440.0f);
    idle();
    ASSERT_EQ(view(kNoteDisplayView)->getValue(), 9.0f);
    close();
    open();
    idle();
    EXPECT_EQ(view(kNoteDisplayView)->getValue(), -100.0f);  // nothing until audio runs
    processBlock(512, 440.0f);
    idle();
    EXPECT_EQ(view(kNoteDisplayView)->getValue(), 9.0f);
    EXPECT_NEAR(view(kMeterView)->getValue(), 0.0f, 5.0f);
}

// ---- Parameter to control ---------------------------------------------------------------------

TEST_F(EditorTest, HostChangesAreShownAtTheNextIdle) {
    open();
    setPlain(kParamRatio, 30);
    setPlain(kParamSelectScale, 1);
    setPlain(kParamScale2, 11);  // DORIAN
    setPlain(kParamKey, 7);
    setPlain(kParamMidiChannel, 5);
    setPlain(kParamScaleHotkey, 3);
    EXPECT_STREQ(view<CTextEdit>(kRatioEditView)->getText(), "100");  // not before idle
    idle();
    EXPECT_STREQ(view<CTextEdit>(kRatioEditView)->getText(), "30");
    EXPECT_EQ(view(kRatioKnobView)->getValue(), get(kParamRatio));
    EXPECT_EQ(view(kScale2ButtonView)->getValue(), 1.0f);
    EXPECT_EQ(view(kScale1ButtonView)->getValue(), 0.0f);
    EXPECT_EQ(menuText(kScale2MenuView), "DORIAN");
    EXPECT_EQ(menuText(kKeyMenuView), "G");
    EXPECT_EQ(menuText(kMidiChannelMenuView), "5");
    EXPECT_EQ(menuText(kScaleHotkeyMenuView), "1");
    EXPECT_EQ(litKeys(), patternToMask(kScalePatterns[11], 7));
    EXPECT_TRUE(automations().empty());
    // A program change re-applies every value.
    dispatch(vst2::kEffSetProgram, 0, 3);
    idle();
    EXPECT_STREQ(view<CTextEdit>(kRatioEditView)->getText(), "100");
    EXPECT_EQ(view(kScale1ButtonView)->getValue(), 1.0f);
    EXPECT_EQ(litKeys(), 0xFFF);
}

// The update operations touch a control only when it differs, so the same values again draw
// nothing.
TEST_F(EditorTest, UnchangedValuesDrawNothing) {
    open();
    for (int i = 0; i < kNumCorrectorParams; ++i) editor->setParameter(i, get(i));
    EXPECT_FALSE(editor->updateAllControls());
    EXPECT_FALSE(editor->updateKeyboard());
    editor->setPitchClass(-100.0f);
    editor->setCents(-100.0f);
    EXPECT_FALSE(frame()->updateDirty());
    setPlain(kParamSmoothing, 20);
    EXPECT_TRUE(editor->updateSmoothingControls());
    EXPECT_TRUE(frame()->updateDirty());
    setPlain(kParamScale1, 0);
    EXPECT_TRUE(editor->updateScaleControls());
    EXPECT_FALSE(editor->updateScaleControls());  // the MIDI key menu as well
    EXPECT_TRUE(frame()->updateDirty());
    EXPECT_FALSE(frame()->updateDirty());
}

// ---- Hotkeys ----------------------------------------------------------------------------------

TEST_F(EditorTest, InhibitHotkeyMousePollsNothing) {
    open();
    frame()->setModifierKeyState(ModifierKey::kShift, true);
    frame()->setModifierKeyState(ModifierKey::kControl, true);
    idle();
    idle();
    EXPECT_TRUE(automations().empty());
    EXPECT_EQ(plain(kParamInhibit), 0);
}

TEST_F(EditorTest, InhibitHotkeyShiftHeldAndReleased) {
    setPlain(kParamInhibitHotkey, 1);
    open();
    const std::vector<uint32_t> off = pixels();
    frame()->setModifierKeyState(ModifierKey::kControl, true);  // not the chosen key
    idle();
    EXPECT_TRUE(automations().empty());
    frame()->setModifierKeyState(ModifierKey::kShift, true);
    idle();
    EXPECT_EQ(plain(kParamInhibit), 1);
    EXPECT_EQ(view(kInhibitButtonView)->getValue(), 1.0f);
    EXPECT_FALSE(pixels() == off);  // shows pressed after this idle
    idle();
    idle();  // held: nothing more
    frame()->setModifierKeyState(ModifierKey::kShift, false);
    idle();
    EXPECT_EQ(plain(kParamInhibit), 0);
    EXPECT_TRUE(pixels() == off);
    const std::vector<Automation> want = {{kParamInhibit, 1.0f}, {kParamInhibit, 0.0f}};
    EXPECT_EQ(automations(), want);
}

TEST_F(EditorTest, InhibitFromTheHostIsUndoneUnlessTheHotkeyIsHeld) {
    setPlain(kParamInhibitHotkey, 2);  // CTRL
    open();
    setPlain(kParamInhibit, 1);
    idle();
    EXPECT_EQ(plain(kParamInhibit), 0);
    const std::vector<Automation> want = {{kParamInhibit, 0.0f}};
    EXPECT_EQ(automations(), want);
    host.clear();
    frame()->setModifierKeyState(ModifierKey::kControl, true);
    idle();
    setPlain(kParamInhibit, 1);
    idle();
    EXPECT_EQ(plain(kParamInhibit), 1);
    const std::vector<Automation> held = {{kParamInhibit, 1.0f}};
    EXPECT_EQ(automations(), held);
}

TEST_F(EditorTest, ScaleToggleHotkey) {
    struct Case {
        int choice;
        unsigned char virt;
        int32_t character;
        bool used;
    };
    const Case cases[] = {
        {0, vst2::kVKeyTab, 0, false},
        {0, 0, '1', false},
        {0, 0, 0, false},
        {1, vst2::kVKeyTab, 0, true},
        {1, vst2::kVKeyTab, 'x', true},
        {1, 0, '\t', false},
        {2, vst2::kVKeyDecimal, 0, true},
        {2, 0, '.', false},
        {3, 0, '1', true},
        {3, vst2::kVKeyNumpad1, 0, false},
        {3, vst2::kVKeyNumpad1, '1', false},
        {4, 0, '2', true},
        {6, 0, '4', true},
        {6, 0, '3', false},
        {7, vst2::kVKeyNumpad1, 0, true},
        {7, 0, '1', false},
        {8, vst2::kVKeyNumpad2, 0, true},
        {10, vst2::kVKeyNumpad4, '4', true},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << c.choice << " virt " << int(c.virt)
                                        << " char " << c.character);
        setPlain(kParamScaleHotkey, float(c.choice));
        setPlain(kParamSelectScale, 1);
        idle();
        host.clear();
        // From the host's key opcode, then from the editor window's own key events.
        EXPECT_EQ(hostKey(c.virt, c.character), c.used ? 1 : 0);
        idle();
        EXPECT_EQ(plain(kParamSelectScale), c.used ? 0 : 1);
        EXPECT_EQ(view(kScale1ButtonView)->getValue(), c.used ? 1.0f : 0.0f);
        vst2::VstKeyCode k{};
        k.virt = c.virt;
        k.character = c.character;
        EXPECT_EQ(frame()->keyDown(k), c.used ? -64 : -1);
        idle();
        EXPECT_EQ(plain(kParamSelectScale), 1);
        EXPECT_EQ(view(kScale2ButtonView)->getValue(), 1.0f);
        if (c.used) {
            const std::vector<Automation> want = {{kParamSelectScale, 0.0f}, {kParamSelectScale, 1.0f}};
            EXPECT_EQ(automations(), want);
        } else {
            EXPECT_TRUE(automations().empty());
        }
    }
}

// Keys from the host go to a field being edited before they count as hotkeys.
TEST_F(EditorTest, HostKeysReachAFieldBeingEdited) {
    setPlain(kParamScaleHotkey, 3);  // "1"
    open();
    clickView(kSmoothingEditView);
    ASSERT_NE(frame()->getFocusView(), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(hostKey(vst2::kVKeyBack), 1);
    EXPECT_EQ(hostKey(0, '1'), 1);
    EXPECT_EQ(hostKey(0, '5'), 1);
    EXPECT_EQ(hostKey(vst2::kVKeyReturn), 1);
    idle();
    EXPECT_EQ(plain(kParamSelectScale), 0);
    EXPECT_EQ(plain(kParamSmoothing), 15);
    EXPECT_STREQ(view<CTextEdit>(kSmoothingEditView)->getText(), "15");
    EXPECT_EQ(hostKey(0, '1'), 1);  // no field being edited: the hotkey
    idle();
    EXPECT_EQ(plain(kParamSelectScale), 1);
}

TEST_F(EditorTest, NothingHappensWhileClosed) {
    setPlain(kParamInhibitHotkey, 1);
    setPlain(kParamScaleHotkey, 1);
    EXPECT_EQ(hostKey(vst2::kVKeyTab), 0);
    idle();
    editor->setParameter(0, 0.3f);
    editor->setPitchClass(3.0f);
    editor->setCents(10.0f);
    editor->setMidiNote(60);
    EXPECT_FALSE(editor->updateAllControls());
    EXPECT_FALSE(editor->updateKeyboard());
    EXPECT_EQ(editor->getCurrentMidiNote(), -1);
    open();
    close();
    EXPECT_EQ(hostKey(vst2::kVKeyTab), 0);
    setPlain(kParamInhibit, 1);
    idle();
    EXPECT_EQ(plain(kParamSelectScale), 0);
    EXPECT_EQ(plain(kParamInhibit), 1);
    EXPECT_TRUE(automations().empty());
}

}  // namespace
