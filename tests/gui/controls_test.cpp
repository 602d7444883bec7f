// Control input by injected events in a headless frame: knob drags, resets and wheel steps,
// kick and on/off buttons, the option menu's pop-up list by mouse and keys, text entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gui_test_support.h"
#include "platform/gui/popup_list.h"

using namespace guitest;

namespace {

struct ControlsTest : ::testing::Test {
    ControlsTest() : frame(CRect(0, 0, 200, 120), nullptr, nullptr) {}
    CFrame frame;
    RecordingListener listener;
};

}  // namespace

// ---- knob -------------------------------------------------------------------------------------

TEST_F(ControlsTest, KnobLinearDragFollowsThePointerWithinRange) {
    auto* knob = new CAnimKnob(CRect(10, 10, 54, 44), &listener, 4, 37, 34, nullptr, CPoint(21, 21));
    frame.addView(knob);
    knob->setValue(0.5f);
    frame.mouseDown(CPoint(30, 30), kLButton);
    frame.mouseMoved(CPoint(30, 10), kLButton);  // 20 pixels up: +0.1
    EXPECT_NEAR(knob->getValue(), 0.6f, 1e-6);
    frame.mouseMoved(CPoint(40, 10), kLButton);  // 10 pixels right: +0.05
    EXPECT_NEAR(knob->getValue(), 0.65f, 1e-6);
    frame.mouseMoved(CPoint(40, 30), kLButton | kShift);  // fine: 20 pixels down, -0.01
    EXPECT_NEAR(knob->getValue(), 0.64f, 1e-6);
    frame.mouseMoved(CPoint(40, -500), kLButton);  // far past the top: the maximum
    EXPECT_EQ(knob->getValue(), 1.0f);
    frame.mouseMoved(CPoint(-100, 119), kLButton);  // outside the knob, still its drag
    EXPECT_EQ(knob->getValue(), 0.0f);              // 759 pixels of travel back: the minimum
    frame.mouseUp(CPoint(-100, 119), kLButton);
    frame.mouseMoved(CPoint(30, 0), 0);  // after release: no change
    EXPECT_EQ(knob->getValue(), 0.0f);
    ASSERT_EQ(listener.calls.size(), 5u);  // one per change
    EXPECT_EQ(listener.calls.back().control, knob);
}

TEST_F(ControlsTest, KnobControlClickSetsDefaultAndWheelSteps) {
    auto* knob = new CAnimKnob(CRect(10, 10, 54, 44), &listener, 4, 37, 34, nullptr, CPoint(21, 21));
    frame.addView(knob);
    knob->setDefaultValue(25.0f / 51.0f);
    knob->setValue(0.9f);
    click(frame, CPoint(30, 30), kControl);
    EXPECT_FLOAT_EQ(knob->getValue(), 25.0f / 51.0f);
    frame.mouseMoved(CPoint(30, 0), kLButton);  // a reset starts no drag
    EXPECT_FLOAT_EQ(knob->getValue(), 25.0f / 51.0f);

    knob->setValue(0.5f);
    frame.wheel(CPoint(30, 30), 1.0f, 0);
    EXPECT_NEAR(knob->getValue(), 0.52f, 1e-6);
    frame.wheel(CPoint(30, 30), -2.0f, kShift);
    EXPECT_NEAR(knob->getValue(), 0.516f, 1e-6);
    for (int i = 0; i < 40; ++i) frame.wheel(CPoint(30, 30), 1.0f, 0);
    EXPECT_EQ(knob->getValue(), 1.0f);
    frame.wheel(CPoint(150, 100), 1.0f, 0);  // not over the knob
    EXPECT_EQ(knob->getValue(), 1.0f);
    EXPECT_EQ(listener.calls.size(), 1u + 2u + 25u);  // no call once at the maximum
}

TEST_F(ControlsTest, DefaultValueIsHalfAndValuesAreStoredUnclamped) {
    CControl control(CRect(0, 0, 10, 10));
    EXPECT_EQ(control.getValue(), 0.0f);
    EXPECT_EQ(control.getMin(), 0.0f);
    EXPECT_EQ(control.getMax(), 1.0f);
    EXPECT_EQ(control.getDefaultValue(), 0.5f);
    control.setValue(-100.0f);
    EXPECT_EQ(control.getValue(), -100.0f);
}

TEST_F(ControlsTest, DisabledControlIgnoresTheMouse) {
    auto* button = new COnOffButton(CRect(10, 10, 32, 41), &listener, 35, nullptr);
    frame.addView(button);
    button->setMouseEnabled(false);
    click(frame, CPoint(20, 20));
    EXPECT_EQ(button->getValue(), 0.0f);
    button->setMouseEnabled(true);
    click(frame, CPoint(20, 20));
    EXPECT_EQ(button->getValue(), 1.0f);
}

// ---- buttons ----------------------------------------------------------------------------------

TEST_F(ControlsTest, KickButtonIsOneWhilePressedInside) {
    auto* kick = new CKickButton(CRect(10, 10, 32, 41), &listener, 3, 31, nullptr, CPoint(0, 0));
    frame.addView(kick);
    frame.mouseDown(CPoint(20, 20), kLButton);
    EXPECT_EQ(kick->getValue(), 1.0f);
    frame.mouseMoved(CPoint(21, 21), kLButton);  // still inside: no new call
    frame.mouseMoved(CPoint(100, 100), kLButton);
    EXPECT_EQ(kick->getValue(), 0.0f);
    frame.mouseMoved(CPoint(15, 15), kLButton);
    EXPECT_EQ(kick->getValue(), 1.0f);
    frame.mouseUp(CPoint(15, 15), kLButton);
    EXPECT_EQ(kick->getValue(), 0.0f);
    EXPECT_EQ(listener.values(), (std::vector<float>{1, 0, 1, 0}));

    // Released outside: the release still reports 0 once more.
    listener.calls.clear();
    frame.mouseDown(CPoint(20, 20), kLButton);
    frame.mouseMoved(CPoint(100, 100), kLButton);
    frame.mouseUp(CPoint(100, 100), kLButton);
    EXPECT_EQ(listener.values(), (std::vector<float>{1, 0, 0}));
}

TEST_F(ControlsTest, KickAndOnOffButtonsShowTheirImages) {
    CBitmap* bitmap = makeCodedBitmap(22, 62);
    auto* kick = new CKickButton(CRect(10, 10, 32, 41), &listener, 3, 31, bitmap, CPoint(0, 0));
    auto* toggle = new COnOffButton(CRect(50, 10, 72, 41), &listener, 35, bitmap);
    frame.addView(kick);
    frame.addView(toggle);
    EXPECT_EQ(bitmap->getNbReference(), 3);
    frame.updateDirty();
    EXPECT_TRUE(showsBitmap(frame, *bitmap, kick->getViewSize(), CPoint(0, 0)));
    EXPECT_TRUE(showsBitmap(frame, *bitmap, toggle->getViewSize(), CPoint(0, 0)));
    click(frame, CPoint(60, 20));
    frame.mouseDown(CPoint(20, 20), kLButton);  // draws at once
    EXPECT_TRUE(showsBitmap(frame, *bitmap, kick->getViewSize(), CPoint(0, 31)));
    EXPECT_TRUE(showsBitmap(frame, *bitmap, toggle->getViewSize(), CPoint(0, 31)));
    frame.mouseUp(CPoint(20, 20), kLButton);
    EXPECT_TRUE(showsBitmap(frame, *bitmap, kick->getViewSize(), CPoint(0, 0)));
    frame.removeView(kick);
    frame.removeView(toggle);
    EXPECT_EQ(bitmap->getNbReference(), 1);
    bitmap->forget();
}

TEST_F(ControlsTest, OnOffButtonTogglesOnEachClick) {
    auto* button = new COnOffButton(CRect(10, 10, 32, 41), &listener, 35, nullptr);
    frame.addView(button);
    click(frame, CPoint(20, 20));
    click(frame, CPoint(20, 20));
    click(frame, CPoint(20, 20));
    EXPECT_EQ(listener.values(), (std::vector<float>{1, 0, 1}));
    click(frame, CPoint(20, 20));
    frame.mouseDown(CPoint(20, 20), kRButton);
    frame.mouseUp(CPoint(20, 20), kRButton);
    EXPECT_EQ(listener.calls.size(), 4u);  // the right button toggles nothing
}

// ---- option menu ------------------------------------------------------------------------------

namespace {

struct MenuTest : ControlsTest {
    COptionMenu* addMenu(const CRect& rect, int entries) {
        auto* menu = new COptionMenu(rect, &listener, 7, nullptr, nullptr, 0);
        for (int i = 0; i < entries; ++i) menu->addEntry(("E" + std::to_string(i)).c_str());
        frame.addView(menu);
        return menu;
    }
    CPopupList* popup() { return frame.getPopup(); }
    CPoint centreOf(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
};

}  // namespace

TEST_F(MenuTest, EntriesInsertSetRemoveAndStayBounded) {
    COptionMenu menu(CRect(0, 0, 40, 12), nullptr, 7);
    EXPECT_EQ(menu.getCurrent(), -1);
    for (const char* t : {"C", "D", "E"}) menu.addEntry(t);
    EXPECT_TRUE(menu.addEntry("C#", 1));
    EXPECT_FALSE(menu.addEntry("x", 9));
    EXPECT_STREQ(menu.getEntry(1), "C#");
    EXPECT_EQ(menu.getNbEntries(), 4);
    EXPECT_TRUE(menu.setCurrent(3));
    EXPECT_EQ(menu.getValue(), 3.0f);
    EXPECT_FALSE(menu.setCurrent(4));
    EXPECT_EQ(menu.getCurrent(), 3);
    EXPECT_TRUE(menu.setEntry(3, "--"));
    EXPECT_FALSE(menu.setEntry(4, "x"));
    EXPECT_TRUE(menu.removeEntry(3));  // the current entry goes: the last one is current
    EXPECT_EQ(menu.getCurrent(), 2);
    EXPECT_FALSE(menu.removeEntry(3));
    const std::string longText(1000, 'x');
    menu.addEntry(longText.c_str());
    EXPECT_EQ(std::strlen(menu.getEntry(3)), size_t(kMaxTextLength));
    EXPECT_EQ(menu.getEntry(-1), nullptr);
}

TEST_F(MenuTest, ChoiceByMouse) {
    COptionMenu* menu = addMenu(CRect(10, 10, 60, 22), 4);
    click(frame, CPoint(20, 15));  // opens, the release keeps it open
    ASSERT_NE(popup(), nullptr);
    EXPECT_TRUE(menu->isPopupOpen());
    EXPECT_EQ(popup()->getRect().top, 22);  // below the menu
    click(frame, centreOf(popup()->entryRect(2)));
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(menu->getCurrent(), 2);
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].value, 2.0f);

    // Press, drag onto an entry, release: chosen in one gesture.
    frame.mouseDown(CPoint(20, 15), kLButton);
    ASSERT_NE(popup(), nullptr);
    const CPoint third = centreOf(popup()->entryRect(3));
    frame.mouseMoved(third, kLButton);
    frame.mouseUp(third, kLButton);
    EXPECT_EQ(menu->getCurrent(), 3);
    EXPECT_EQ(listener.calls.size(), 2u);

    // A click outside closes without a choice and reaches no view.
    click(frame, CPoint(20, 15));
    click(frame, CPoint(190, 5));
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(menu->getCurrent(), 3);
    EXPECT_EQ(listener.calls.size(), 2u);
}

TEST_F(MenuTest, ChoiceByKeys) {
    COptionMenu* menu = addMenu(CRect(10, 10, 60, 22), 5);
    menu->setCurrent(1);
    click(frame, CPoint(20, 15));
    ASSERT_NE(popup(), nullptr);
    EXPECT_EQ(popup()->getHighlighted(), 1);
    frame.keyDown(key(vst2::kVKeyDown));
    frame.keyDown(key(vst2::kVKeyDown));
    frame.keyDown(key(vst2::kVKeyUp));
    frame.keyDown(key(vst2::kVKeyDown));
    frame.keyDown(key(vst2::kVKeyReturn));
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(menu->getCurrent(), 3);
    EXPECT_EQ(listener.values(), (std::vector<float>{3}));

    click(frame, CPoint(20, 15));
    frame.keyDown(key(vst2::kVKeyEnd));
    frame.keyDown(key(vst2::kVKeyDown));  // stays at the last
    EXPECT_EQ(popup()->getHighlighted(), 4);
    frame.keyDown(key(vst2::kVKeyEscape));
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(menu->getCurrent(), 3);
    EXPECT_EQ(listener.calls.size(), 1u);
}

TEST_F(MenuTest, PopupStaysInsideThePanel) {
    const CRect panel(0, 0, 200, 120);
    struct Case {
        CRect menu;
        int entries;
        const char* what;
    };
    const Case cases[] = {
        {CRect(10, 10, 60, 22), 4, "below"},
        {CRect(10, 100, 60, 112), 4, "flipped above"},
        {CRect(170, 10, 230, 22), 4, "shifted left"},
        {CRect(10, 50, 60, 62), 6, "neither side: inside the panel"},
        {CRect(10, 50, 60, 62), 40, "longer than the panel: scrolled"},
    };
    for (const Case& c : cases) {
        COptionMenu* menu = addMenu(c.menu, c.entries);
        click(frame, CPoint(c.menu.left + 2, c.menu.top + 2));
        ASSERT_NE(popup(), nullptr) << c.what;
        const CRect r = popup()->getRect();
        EXPECT_EQ(r.intersect(panel), r) << c.what;
        EXPECT_GE(r.width(), std::min(c.menu.width(), 200)) << c.what;
        if (c.entries < 9) {
            EXPECT_EQ(popup()->getVisibleRows(), c.entries) << c.what;
        }
        frame.keyDown(key(vst2::kVKeyEscape));
        frame.removeView(menu);
    }
    // The scrolled list: moving the highlight past the last visible row scrolls.
    COptionMenu* menu = addMenu(CRect(10, 50, 60, 62), 40);
    click(frame, CPoint(12, 52));
    const int rows = popup()->getVisibleRows();
    EXPECT_LT(rows, 40);
    for (int i = 0; i < rows + 3; ++i) frame.keyDown(key(vst2::kVKeyDown));
    EXPECT_EQ(popup()->getHighlighted(), rows + 3);
    EXPECT_EQ(popup()->getFirstVisible(), 4);
    frame.keyDown(key(vst2::kVKeyReturn));
    EXPECT_EQ(menu->getCurrent(), rows + 3);
}

TEST_F(MenuTest, ClosingRedrawsWhatThePopupCovered) {
    CBitmap* back = makeCodedBitmap(200, 120);
    frame.setBackground(back);
    addMenu(CRect(10, 10, 60, 22), 4);
    frame.updateDirty();
    click(frame, CPoint(20, 15));
    const CRect covered = popup()->getRect();
    EXPECT_FALSE(showsBitmap(frame, *back, covered, CPoint(covered.left, covered.top)));
    frame.keyDown(key(vst2::kVKeyEscape));
    EXPECT_TRUE(showsBitmap(frame, *back, covered, CPoint(covered.left, covered.top)));
    back->forget();
}

TEST_F(MenuTest, MenuDisabledWhileItsListIsOpenChoosesNothing) {
    COptionMenu* menu = addMenu(CRect(10, 10, 60, 22), 4);
    click(frame, CPoint(20, 15));
    ASSERT_NE(popup(), nullptr);
    const CPoint entry = centreOf(popup()->entryRect(2));
    menu->setMouseEnabled(false);  // e.g. the editor turns the menu off meanwhile
    click(frame, entry);
    EXPECT_EQ(menu->getCurrent(), 0);
    EXPECT_TRUE(listener.calls.empty());
    click(frame, CPoint(20, 15));
    menu->setMouseEnabled(true);
    click(frame, CPoint(20, 15));
    ASSERT_NE(popup(), nullptr);
    menu->setMouseEnabled(false);
    frame.idle();
    EXPECT_EQ(popup(), nullptr);
    EXPECT_FALSE(menu->isPopupOpen());
}

TEST_F(MenuTest, MenuWithoutMouseOrEntriesDoesNotOpen) {
    COptionMenu* menu = addMenu(CRect(10, 10, 60, 22), 3);
    menu->setMouseEnabled(false);
    click(frame, CPoint(20, 15));
    EXPECT_EQ(popup(), nullptr);
    COptionMenu* empty = addMenu(CRect(100, 10, 150, 22), 0);
    click(frame, CPoint(110, 15));
    EXPECT_EQ(popup(), nullptr);
    (void)empty;
}

// ---- text edit --------------------------------------------------------------------------------

namespace {

struct TextEditTest : ControlsTest {
    CTextEdit* addField(const char* text) {
        auto* field = new CTextEdit(CRect(10, 10, 60, 22), &listener, 49, text, nullptr, 0);
        frame.addView(field);
        return field;
    }
    void type(const char* text) {
        for (const char* p = text; *p; ++p) frame.keyDown(character(*p));
    }
};

}  // namespace

TEST_F(TextEditTest, TypeBackspaceAndCommitWithReturn) {
    CTextEdit* field = addField("100");
    click(frame, CPoint(20, 15));
    ASSERT_TRUE(field->isEditing());
    EXPECT_EQ(frame.getFocusView(), field);
    frame.keyDown(key(vst2::kVKeyEnd));  // keep the text, caret at its end
    frame.keyDown(key(vst2::kVKeyBack));
    frame.keyDown(key(vst2::kVKeyBack));
    type("2.6");
    frame.keyDown(key(vst2::kVKeyLeft));
    frame.keyDown(key(vst2::kVKeyDelete));  // removes "6"
    frame.keyDown(key(vst2::kVKeyNumpad0 + 7));
    EXPECT_STREQ(field->getEditText(), "12.7");
    EXPECT_STREQ(field->getText(), "100");  // unchanged until committed
    frame.keyDown(key(vst2::kVKeyReturn));
    EXPECT_FALSE(field->isEditing());
    EXPECT_STREQ(field->getText(), "12.7");
    ASSERT_EQ(listener.calls.size(), 1u);
    EXPECT_EQ(listener.calls[0].control, field);
    EXPECT_EQ(frame.getFocusView(), nullptr);
}

// A click selects the whole text, as host fields do: typing replaces it, Back or Delete erase
// it, a caret key or a second click keeps it and drops the selection.
TEST_F(TextEditTest, ClickSelectsTheTextSoThatTypingReplacesIt) {
    struct Case {
        const char* name;
        std::vector<vst2::VstKeyCode> keys;
        bool secondClick;
        const char* typed;
        const char* result;
    };
    const Case cases[] = {
        {"typed at once", {}, false, "30", "30"},
        {"Back first", {key(vst2::kVKeyBack)}, false, "7", "7"},
        {"Delete first", {key(vst2::kVKeyDelete)}, false, "", ""},
        {"Left keeps it", {key(vst2::kVKeyLeft)}, false, "1", "150"},
        {"Right keeps it", {key(vst2::kVKeyRight)}, false, "5", "505"},
        {"Home keeps it", {key(vst2::kVKeyHome)}, false, "2", "250"},
        {"second click keeps it", {}, true, "0", "500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextEdit* field = addField("50");
        click(frame, CPoint(20, 15));
        EXPECT_TRUE(field->isTextSelected());
        for (const vst2::VstKeyCode& k : c.keys) frame.keyDown(k);
        if (c.secondClick) click(frame, CPoint(20, 15));
        type(c.typed);
        EXPECT_FALSE(field->isTextSelected());
        EXPECT_STREQ(field->getEditText(), c.result);
        frame.keyDown(key(vst2::kVKeyReturn));
        EXPECT_STREQ(field->getText(), c.result);
        frame.removeView(field);
    }
    // An empty field has nothing to select.
    CTextEdit* empty = addField("");
    click(frame, CPoint(20, 15));
    EXPECT_FALSE(empty->isTextSelected());
}

// While selected, the text shows in reverse: the field's back colour on a bar of its font
// colour; once the selection is dropped, in the font colour again with the caret.
TEST_F(TextEditTest, SelectedTextShowsInReverse) {
    CTextEdit* field = addField("440");
    field->setFontColor(kYellowCColor);
    click(frame, CPoint(20, 15));
    frame.updateDirty();
    int yellow = 0, black = 0;
    for (int y = 12; y < 20; ++y)
        for (int x = 10; x < 60; ++x) {
            const uint32_t p = frame.getPixel(x, y);
            yellow += p == 0xFFFF00u;
            black += p == 0x000000u;
        }
    EXPECT_GT(yellow, 60);  // the bar behind the text
    EXPECT_GT(black, 150);  // the field's back around it and the text on the bar
    frame.keyDown(key(vst2::kVKeyEnd));
    frame.updateDirty();
    int yellowAfter = 0;
    for (int y = 12; y < 20; ++y)
        for (int x = 10; x < 60; ++x) yellowAfter += frame.getPixel(x, y) == 0xFFFF00u;
    EXPECT_LT(yellowAfter, yellow / 2);  // only the glyphs' cores and the caret
}

TEST_F(TextEditTest, EscapeCancelsAndUnchangedTextDoesNotNotify) {
    CTextEdit* field = addField("440");
    click(frame, CPoint(20, 15));
    type("99");
    frame.keyDown(key(vst2::kVKeyEscape));
    EXPECT_STREQ(field->getText(), "440");
    click(frame, CPoint(20, 15));
    frame.keyDown(key(vst2::kVKeyReturn));
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(TextEditTest, ClickElsewhereCommits) {
    CTextEdit* field = addField("");
    click(frame, CPoint(20, 15));
    type("400");
    click(frame, CPoint(150, 100));
    EXPECT_FALSE(field->isEditing());
    EXPECT_STREQ(field->getText(), "400");
    EXPECT_EQ(listener.calls.size(), 1u);
}

TEST_F(TextEditTest, KeysNotUsedGoOnAndTextIsBounded) {
    CTextEdit* field = addField(std::string(300, '7').c_str());
    char copy[kMaxTextSize];
    field->getText(copy);
    EXPECT_EQ(std::strlen(copy), size_t(kMaxTextLength));
    EXPECT_EQ(frame.keyDown(character('1')), -1);  // not editing: not used
    click(frame, CPoint(20, 15));
    frame.keyDown(key(vst2::kVKeyEnd));  // keep the full text
    EXPECT_EQ(frame.keyDown(key(vst2::kVKeyTab)), -1);
    EXPECT_NE(frame.keyDown(character('1')), -1);  // used, though the field is full
    EXPECT_EQ(std::strlen(field->getEditText()), size_t(kMaxTextLength));
    frame.keyDown(character('\x7f'));
    frame.keyDown(key(vst2::kVKeyReturn));
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(TextEditTest, ShowsTheConversionOfTheTypedText) {
    CTextEdit* field = addField("1000");
    field->setFont(kNormalFontVerySmall);
    field->setFontColor(kYellowCColor);
    field->setTextEditConvert([](const char* input, char* output) {
        std::strcpy(output, std::strcmp(input, "1000") == 0 ? "100" : "?");
    });
    frame.updateDirty();
    // Compare with a display that shows "100" directly.
    auto* reference = new CParamDisplay(CRect(10, 30, 60, 42));
    reference->setFontColor(kYellowCColor);
    reference->setStringConvert([](float, char* text) { std::strcpy(text, "100"); });
    frame.addView(reference);
    frame.updateDirty();
    for (int y = 0; y < 12; ++y)
        for (int x = 10; x < 60; ++x)
            ASSERT_EQ(frame.getPixel(x, 10 + y), frame.getPixel(x, 30 + y)) << x << ", " << y;
    EXPECT_STREQ(field->getText(), "1000");
}
