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

}  // namespace
