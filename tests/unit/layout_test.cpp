// Layout at the supported display sizes, and the two caption sets.
#include "tests/support/game_fixture.h"

namespace {

using LayoutTest = GameTest;

// Clears Layout before InitLayout runs, so that a field read afterwards comes from this size and
// not from an earlier one. The loop over the other sizes needs this, since it expects points left
// at zero. The display size has to be in GameSettings before the call, because InitLayout takes no
// arguments.
void LayoutAt(int32_t width, int32_t height) {
  Layout = LayoutRecord{};
  GameSettings.displayWidth = width;
  GameSettings.displayHeight = height;
  InitLayout();
}

// Checks the fields that are the same at each tested display size. It reads the global Layout, so
// LayoutAt must have run first.
void ExpectFixedFields() {
  EXPECT_EQ(Layout.backgroundScrollA, 0);
  EXPECT_EQ(Layout.backgroundScrollB, -1280);
  EXPECT_EQ(Layout.heading, (Point{110, 70}));
  const Point slotButtons[] = {Layout.slotButton1, Layout.slotButton2, Layout.slotButton3};
  const Point slotTexts[] = {Layout.slotText1, Layout.slotText2, Layout.slotText3};
  const Point nameBars[] = {Layout.nameBar1, Layout.nameBar2, Layout.nameBar3};
  const Point nameTabs[] = {Layout.nameTab1, Layout.nameTab2, Layout.nameTab3};
  const Point nameTexts[] = {Layout.nameText1, Layout.nameText2, Layout.nameText3};
  for (int32_t i = 0; i < 3; ++i) {
    // Rows are 50 apart. For i = 2, rowY is 200: the third button is expected at (100, 200), its
    // text at (120, 205) and its name tab at (227, 207).
    const int32_t rowY = 100 + 50 * i;
    EXPECT_EQ(slotButtons[i], (Point{100, rowY}));
    EXPECT_EQ(slotTexts[i], (Point{120, rowY + 5}));
    EXPECT_EQ(nameBars[i], (Point{250, rowY}));
    EXPECT_EQ(nameTabs[i], (Point{227, rowY + 7}));
    EXPECT_EQ(nameTexts[i], (Point{285, rowY + 6}));
  }
  // Each button text sits 20 right of and 5 below its button.
  const std::pair<Point, Point> buttons[] = {
      {Layout.copyButton, Layout.copyText},       {Layout.deleteButton, Layout.deleteText},
      {Layout.optionsButton, Layout.optionsText}, {Layout.quitButton, Layout.quitText},
      {Layout.eraseButton, Layout.eraseText},     {Layout.saveButton, Layout.saveText}};
  // This ties a text to its button but not to the screen. The button positions below complete it:
  // the copy button at (100, 300) puts its text at (120, 305).
  for (const auto& [button, text] : buttons) EXPECT_EQ(text, (Point{button.x + 20, button.y + 5}));
  EXPECT_EQ(Layout.copyButton, (Point{100, 300}));
  EXPECT_EQ(Layout.deleteButton, (Point{100, 350}));
  EXPECT_EQ(Layout.optionsButton, (Point{100, 400}));
  EXPECT_EQ(Layout.quitButton, (Point{100, 500}));
  EXPECT_EQ(Layout.eraseButton, (Point{580, 390}));
  EXPECT_EQ(Layout.saveButton, (Point{740, 390}));
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(Layout.letterX[static_cast<size_t>(i)], 280 + 15 * i);
  // The tenth letter is at 280 + 15 * 9 = 415, so this check ties the last element of letterX to
  // the tenth position.
  EXPECT_EQ(Layout.letterX.back(), 415);
  EXPECT_EQ(Layout.letterY, 105);
}

TEST_F(LayoutTest, At1024x768) {
  LayoutAt(1024, 768);
  EXPECT_EQ(Layout.titleLogo, (Point{162, 184}));
  EXPECT_EQ(Layout.emblemTop, (Point{412, -180}));
  EXPECT_EQ(Layout.emblemLeft, (Point{-200, 284}));
  // The x equals the display width, so the emblem begins just past the right edge.
  EXPECT_EQ(Layout.emblemRight, (Point{1024, 284}));
  ExpectFixedFields();
}

TEST_F(LayoutTest, At1280x768) {
  LayoutAt(1280, 768);
  // The 256 extra pixels of width move titleLogo and emblemTop by half of that, 128: 162 becomes
  // 290 and 412 becomes 540. The y values stay, since the height is the same.
  EXPECT_EQ(Layout.titleLogo, (Point{290, 184}));
  EXPECT_EQ(Layout.emblemTop, (Point{540, -180}));
  EXPECT_EQ(Layout.emblemLeft, (Point{-200, 284}));
  EXPECT_EQ(Layout.emblemRight, (Point{1280, 284}));
  ExpectFixedFields();
}

TEST_F(LayoutTest, OtherSizesLeaveTheIntroPointsAtZero) {
  // Two of these sizes share their width with a supported one, 1024 and 1280, so a layout chosen
  // by width alone would fail here.
  for (auto [w, h] : {std::pair{800, 600}, std::pair{1024, 600}, std::pair{1280, 1024}}) {
    SCOPED_TRACE(w);
    LayoutAt(w, h);
    EXPECT_EQ(Layout.titleLogo, Point{});
    EXPECT_EQ(Layout.emblemTop, Point{});
    EXPECT_EQ(Layout.emblemLeft, Point{});
    EXPECT_EQ(Layout.emblemRight, Point{});
    ExpectFixedFields();
  }
}

TEST_F(LayoutTest, CaptionSetsFollowTheExactLanguageName) {
  const CaptionsRecord german{u"Spiel starten ?", u"Spiel 1", u"Spiel 2", u"Spiel 3",
                              u"L\u00f6schen", u"Zur\u00fcck", u"Speichern"};
  const CaptionsRecord english{u"Start Game ?", u"Game 1", u"Game 2", u"Game 3",
                               u"Delete", u"Back", u"Save"};
  struct Case {
    const char16_t* language;
    const CaptionsRecord* expected;
  };
  // German comes first, so the English case also shows that a second InitCaptions replaces
  // captions already set.
  const Case cases[] = {{u"German", &german}, {u"English", &english}, {u"german", &english},
                        {u"GERMAN", &english}, {u"", &english},       {u"German ", &english}};
  for (const auto& c : cases) {
    GameSettings.language = c.language;
    InitCaptions();
    const CaptionsRecord& e = *c.expected;
    // Both arrays list the captions in the same order, so "field 4" in a failure means delete_. A
    // new caption has to go into both arrays and raise the loop bound of 7.
    const std::u16string got[] = {Captions.startGame, Captions.slotLabel1, Captions.slotLabel2,
                                  Captions.slotLabel3, Captions.delete_,   Captions.back,
                                  Captions.save};
    const std::u16string want[] = {e.startGame, e.slotLabel1, e.slotLabel2, e.slotLabel3,
                                   e.delete_,   e.back,       e.save};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
  }
}

}  // namespace
