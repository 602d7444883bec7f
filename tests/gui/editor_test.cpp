// The editor base with a real effect and a recording host: registration, the rectangle, the
// update flag and idle, edit gestures from a knob drag reaching the host, the host's knob mode,
// and keys the focused view does not use reaching the editor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gui_test_support.h"
#include "tests/common/recording_host.h"

using namespace guitest;

namespace {

class TestEditor : public AEffGUIEditor {
public:
    explicit TestEditor(vst2::AudioEffect* effect) : AEffGUIEditor(effect) {
        rect = {0, 0, 120, 200};
    }
    bool open(void* ptr) override {
        AEffGUIEditor::open(ptr);
        frame = new CFrame(CRect(0, 0, 200, 120), ptr, this);
        knob = new CAnimKnob(CRect(10, 10, 54, 44), &listener, 2, 37, 34, nullptr, CPoint(22, 17));
        frame->addView(knob);
        field = new CTextEdit(CRect(100, 10, 140, 22), &listener, 49, "1", nullptr, 0);
        frame->addView(field);
        return true;
    }
    void update() override { ++updates; }
    int32_t onKeyDown(vst2::VstKeyCode& key) override {
        keys.push_back(key.character);
        return key.character == 'x' ? 1 : -1;
    }

    RecordingListener listener;
    CAnimKnob* knob = nullptr;
    CTextEdit* field = nullptr;
    int updates = 0;
    std::vector<int32_t> keys;
};

struct EditorTest : ::testing::Test {
    EditorTest() : effect(new vst2::AudioEffectX(&RecordingHost::callback, 1, 4)) {
        editor = new TestEditor(effect);  // owned by the effect
    }
    ~EditorTest() override { delete effect; }
    RecordingHost host;
    vst2::AudioEffectX* effect;
    TestEditor* editor;
};

}  // namespace

TEST_F(EditorTest, RegistersWithTheEffectAndGivesItsRectangle) {
    EXPECT_EQ(effect->getEditor(), editor);
    EXPECT_TRUE(effect->getAeffect()->flags & vst2::kEffectFlagHasEditor);
    EXPECT_EQ(editor->getEffect(), effect);
    vst2::ERect* rect = nullptr;
    EXPECT_EQ(effect->dispatcher(vst2::kEffEditGetRect, 0, 0, &rect, 0), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 200);
    EXPECT_EQ(rect->bottom, 120);
}

TEST_F(EditorTest, UpdateFlagAndIdle) {
    effect->dispatcher(vst2::kEffEditIdle, 0, 0, nullptr, 0);  // closed: nothing to draw
    EXPECT_EQ(editor->updates, 0);
    EXPECT_EQ(effect->dispatcher(vst2::kEffEditOpen, 0, 0, nullptr, 0), 1);
    EXPECT_TRUE(editor->isUpdatePending());
    EXPECT_STREQ(editor->getFrame()->getBackendName(), "headless");
    effect->dispatcher(vst2::kEffEditIdle, 0, 0, nullptr, 0);
    effect->dispatcher(vst2::kEffEditIdle, 0, 0, nullptr, 0);
    EXPECT_EQ(editor->updates, 1);
    EXPECT_FALSE(editor->isUpdatePending());
    editor->setParameter(0, 0.3f);  // the default: redraw at the next idle
    effect->dispatcher(vst2::kEffEditIdle, 0, 0, nullptr, 0);
    EXPECT_EQ(editor->updates, 2);

    // Idle draws what is dirty.
    editor->knob->setValue(0.7f);
    EXPECT_TRUE(editor->knob->isDirty());
    effect->dispatcher(vst2::kEffEditIdle, 0, 0, nullptr, 0);
    EXPECT_FALSE(editor->knob->isDirty());

    effect->dispatcher(vst2::kEffEditClose, 0, 0, nullptr, 0);
    EXPECT_EQ(editor->getFrame(), nullptr);
}

TEST_F(EditorTest, DragsAreBracketedByEditGestures) {
    editor->open(nullptr);
    CFrame* frame = editor->getFrame();
    frame->mouseDown(CPoint(30, 30), kLButton);
    ASSERT_EQ(host.count(vst2::kHostBeginEdit), 1);
    EXPECT_EQ(host.calls(vst2::kHostBeginEdit)[0].index, 2);
    frame->mouseMoved(CPoint(30, 20), kLButton);
    EXPECT_EQ(host.count(vst2::kHostEndEdit), 0);
    frame->mouseUp(CPoint(30, 20), kLButton);
    ASSERT_EQ(host.count(vst2::kHostEndEdit), 1);
    EXPECT_EQ(host.calls(vst2::kHostEndEdit)[0].index, 2);
    // Order: begin, then the change, then end.
    const auto calls = host.calls();
    EXPECT_EQ(calls.front().opcode, vst2::kHostBeginEdit);
    EXPECT_EQ(calls.back().opcode, vst2::kHostEndEdit);
    EXPECT_EQ(editor->listener.calls.size(), 1u);

    click(*frame, CPoint(30, 30), kControl);  // the reset is one gesture too
    EXPECT_EQ(host.count(vst2::kHostBeginEdit), 2);
    EXPECT_EQ(host.count(vst2::kHostEndEdit), 2);
    EXPECT_EQ(editor->knob->getValue(), 0.5f);

    // A control whose tag is no parameter of the effect (4 here) tells the host nothing.
    auto* own = new COnOffButton(CRect(150, 60, 170, 80), &editor->listener, 35, nullptr);
    frame->addView(own);
    click(*frame, CPoint(160, 70));
    EXPECT_EQ(own->getValue(), 1.0f);
    EXPECT_EQ(host.count(vst2::kHostBeginEdit), 2);
    EXPECT_EQ(host.count(vst2::kHostEndEdit), 2);
}

TEST_F(EditorTest, CircularKnobModeFollowsTheAngle) {
    effect->dispatcher(vst2::kEffSetEditKnobMode, 0, kCircularMode, nullptr, 0);
    EXPECT_EQ(editor->getKnobMode(), kCircularMode);
    editor->open(nullptr);
    CFrame* frame = editor->getFrame();
    const CPoint centre(10 + 22, 10 + 17);
    const struct {
        CPoint at;
        float value;
    } cases[] = {
        {CPoint(centre.x, centre.y - 10), 0.5f},                // straight up: the middle
        {CPoint(centre.x + 10, centre.y), 0.5f + 1.0f / 3.0f},  // right: 90 of 270 degrees on
        {CPoint(centre.x - 10, centre.y), 0.5f - 1.0f / 3.0f},
        {CPoint(centre.x - 10, centre.y + 10), 0.0f},  // the end of the sweep
    };
    for (const auto& c : cases) {
        frame->mouseDown(c.at, kLButton);
        EXPECT_NEAR(editor->knob->getValue(), c.value, 1e-5) << c.at.x << ", " << c.at.y;
        frame->mouseUp(c.at, kLButton);
    }
    // Below the knob, in the gap: it stays at the nearer end instead of jumping across.
    frame->mouseDown(CPoint(centre.x + 10, centre.y + 9), kLButton);  // near the maximum
    frame->mouseMoved(CPoint(centre.x + 1, centre.y + 12), kLButton);
    EXPECT_EQ(editor->knob->getValue(), 1.0f);
    frame->mouseMoved(CPoint(centre.x - 1, centre.y + 12), kLButton);
    EXPECT_EQ(editor->knob->getValue(), 1.0f);
    frame->mouseUp(CPoint(centre.x - 1, centre.y + 12), kLButton);
}

TEST_F(EditorTest, KeysTheFocusedViewDoesNotUseReachTheEditor) {
    editor->open(nullptr);
    CFrame* frame = editor->getFrame();
    EXPECT_EQ(frame->keyDown(character('x')), 1);  // no focus: straight to the editor
    EXPECT_EQ(frame->keyDown(character('y')), -1);
    click(*frame, CPoint(110, 15));                      // the field takes the focus and the characters
    frame->keyDown(character('2'));                      // in place of the selected "1"
    EXPECT_EQ(frame->keyDown(key(vst2::kVKeyTab)), -1);  // not the field's: the editor's
    EXPECT_EQ(editor->keys, (std::vector<int32_t>{'x', 'y', 0}));
    frame->keyDown(key(vst2::kVKeyReturn));
    EXPECT_STREQ(editor->field->getText(), "2");
}

TEST_F(EditorTest, DeletingTheEffectDeletesAnOpenEditor) {
    CBitmap* bitmap = makeSolidBitmap(4, 4, 0);
    editor->open(nullptr);
    editor->getFrame()->setBackground(bitmap);
    EXPECT_EQ(bitmap->getNbReference(), 2);
    delete effect;
    effect = nullptr;
    EXPECT_EQ(bitmap->getNbReference(), 1);
    bitmap->forget();
}

TEST(ModifierKeys, HeadlessStateIsSettable) {
    CFrame frame(CRect(0, 0, 10, 10), nullptr, nullptr);
    EXPECT_FALSE(isModifierKeyDown(&frame, ModifierKey::kShift));
    frame.setModifierKeyState(ModifierKey::kShift, true);
    EXPECT_TRUE(isModifierKeyDown(&frame, ModifierKey::kShift));
    EXPECT_FALSE(isModifierKeyDown(&frame, ModifierKey::kControl));
    EXPECT_FALSE(isModifierKeyDown(nullptr, ModifierKey::kShift));
}
