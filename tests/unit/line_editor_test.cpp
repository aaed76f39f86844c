// Tests of the line editor: overwrite and insert, the 255-character limit,
// the erasing keys, the moves by character and word, the tab, and which keys
// end, break off, are ignored or are refused.
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>

namespace hv {
namespace {

using Result = LineEditor::Result;

// Types every character of `text`; each one must be taken.
void type(LineEditor& editor, const std::string& text) {
  for (char c : text) {
    // A failed ASSERT_EQ leaves only this helper, so the calling test runs on with a shorter
    // answer than it meant to type.
    ASSERT_EQ(editor.apply(Key::character(static_cast<std::uint8_t>(c))), Result::Editing);
  }
}

Result press(LineEditor& editor, KeyCode code) { return editor.apply(Key::of(code)); }

TEST(LineEditor, OverwritesByDefaultAndInsertsInInsertMode) {
  LineEditor editor;
  type(editor, "abc");
  EXPECT_EQ(editor.answer(), "abc");
  EXPECT_EQ(editor.position(), 3u);
  EXPECT_FALSE(editor.insertMode());

  press(editor, KeyCode::Home);
  // Home has put the edit position on the 'a', so the X replaces it and the length stays 3.
  type(editor, "X");
  EXPECT_EQ(editor.answer(), "Xbc");
  EXPECT_EQ(editor.position(), 1u);

  press(editor, KeyCode::Insert);
  EXPECT_TRUE(editor.insertMode());
  // The two letters go in at position 1, ahead of the 'b': "Xbc" grows to "XYZbc" and the position
  // follows to 3.
  type(editor, "YZ");
  EXPECT_EQ(editor.answer(), "XYZbc");
  EXPECT_EQ(editor.position(), 3u);

  press(editor, KeyCode::Insert);
  EXPECT_FALSE(editor.insertMode());
}

TEST(LineEditor, TakesBytesAboveAscii) {
  LineEditor editor;
  EXPECT_EQ(editor.apply(Key::character(0x82)), Result::Editing);
  // 0xFF is the highest byte and would be -1 as a signed char; it must still count as an ordinary
  // character.
  EXPECT_EQ(editor.apply(Key::character(0xFF)), Result::Editing);
  EXPECT_EQ(editor.answer(), "\x82\xFF");
}

TEST(LineEditor, RefusesToGrowPast255Characters) {
  LineEditor editor;
  type(editor, std::string(255, 'a'));
  // At the end there is nothing to overwrite, so even overwrite mode would have to grow the answer
  // to 256.
  EXPECT_EQ(editor.apply(Key::character('b')), Result::Refused);
  EXPECT_EQ(press(editor, KeyCode::Tab), Result::Refused);
  EXPECT_EQ(editor.answer(), std::string(255, 'a'));

  // Overwriting inside the answer does not lengthen it.
  press(editor, KeyCode::Home);
  EXPECT_EQ(editor.apply(Key::character('b')), Result::Editing);
  EXPECT_EQ(editor.answer(), "b" + std::string(254, 'a'));

  press(editor, KeyCode::Insert);
  // Inserting at position 1 would push the answer to 256 characters. The key is refused whole, and
  // no character falls off the end to make room.
  EXPECT_EQ(editor.apply(Key::character('c')), Result::Refused);
  EXPECT_EQ(editor.answer().size(), 255u);
}

TEST(LineEditor, BackspaceAndDelete) {
  LineEditor editor;
  type(editor, "abcd");
  press(editor, KeyCode::Backspace);
  EXPECT_EQ(editor.answer(), "abc");
  EXPECT_EQ(editor.position(), 3u);

  // Two moves take the position from 3 to 1, so Delete removes the 'b' and the position stays
  // where it is.
  press(editor, KeyCode::Left);
  press(editor, KeyCode::Left);
  press(editor, KeyCode::Delete);
  EXPECT_EQ(editor.answer(), "ac");
  EXPECT_EQ(editor.position(), 1u);

  // At the start, Backspace deletes the character at the edit position.
  press(editor, KeyCode::Home);
  EXPECT_EQ(press(editor, KeyCode::Backspace), Result::Editing);
  EXPECT_EQ(editor.answer(), "c");
  EXPECT_EQ(editor.position(), 0u);

  press(editor, KeyCode::End);
  // Delete at the end and Backspace in an empty answer find nothing to erase. They still report
  // Editing, not Refused, and change nothing.
  EXPECT_EQ(press(editor, KeyCode::Delete), Result::Editing);
  EXPECT_EQ(editor.answer(), "c");
  press(editor, KeyCode::Backspace);
  EXPECT_EQ(press(editor, KeyCode::Backspace), Result::Editing);
  EXPECT_EQ(editor.answer(), "");
}

TEST(LineEditor, MovesStayInsideTheAnswer) {
  LineEditor editor;
  type(editor, "ab");
  // A move against either end is taken as a key but leaves the position alone.
  EXPECT_EQ(press(editor, KeyCode::Right), Result::Editing);
  EXPECT_EQ(editor.position(), 2u);
  press(editor, KeyCode::Home);
  EXPECT_EQ(press(editor, KeyCode::Left), Result::Editing);
  EXPECT_EQ(editor.position(), 0u);
  press(editor, KeyCode::Right);
  EXPECT_EQ(editor.position(), 1u);
  press(editor, KeyCode::End);
  EXPECT_EQ(editor.position(), 2u);
}

TEST(LineEditor, MovesByWord) {
  LineEditor editor;
  type(editor, "one  two three");
  press(editor, KeyCode::Home);
  // The words start at 0, 5 and 9 and the answer is 14 long. Ctrl-Right skips both blanks after
  // "one"; past the last word it stops at the end and stays there.
  const std::size_t rightStops[] = {5, 9, 14, 14};
  for (std::size_t stop : rightStops) {
    press(editor, KeyCode::CtrlRight);
    EXPECT_EQ(editor.position(), stop);
  }
  const std::size_t leftStops[] = {9, 5, 0, 0};
  for (std::size_t stop : leftStops) {
    press(editor, KeyCode::CtrlLeft);
    EXPECT_EQ(editor.position(), stop);
  }
  // From inside a word, Ctrl-Left goes to its start.
  press(editor, KeyCode::CtrlRight);
  // From 5 two moves reach 7, the last letter of "two", and Ctrl-Left returns to 5 rather than to
  // the word before.
  press(editor, KeyCode::Right);
  press(editor, KeyCode::Right);
  press(editor, KeyCode::CtrlLeft);
  EXPECT_EQ(editor.position(), 5u);
}

TEST(LineEditor, EscapeAndCtrlEndErase) {
  LineEditor editor;
  type(editor, "hello world");
  press(editor, KeyCode::Home);
  press(editor, KeyCode::CtrlRight);
  // The position is 6, on the 'w'. Ctrl-End erases from there to the end and keeps the blank
  // before it.
  press(editor, KeyCode::CtrlEnd);
  EXPECT_EQ(editor.answer(), "hello ");
  EXPECT_EQ(editor.position(), 6u);
  // Escape erases what lies before the position too, and takes the position back to 0.
  press(editor, KeyCode::Escape);
  EXPECT_EQ(editor.answer(), "");
  EXPECT_EQ(editor.position(), 0u);
}

TEST(LineEditor, MovingAndErasingKeysSwitchInsertOff) {
  for (KeyCode code : {KeyCode::Left, KeyCode::Right, KeyCode::CtrlLeft, KeyCode::CtrlRight, KeyCode::Home,
                       KeyCode::End, KeyCode::Escape, KeyCode::CtrlEnd}) {
    // Each key gets a fresh editor, because Escape and Ctrl-End change the answer that the next
    // key would start from.
    LineEditor editor;
    type(editor, "ab c");
    // Left must come before Insert, as Left itself switches insert mode off. It also puts the
    // position at 3, inside the answer, so that keys can move either way.
    press(editor, KeyCode::Left);
    press(editor, KeyCode::Insert);
    ASSERT_TRUE(editor.insertMode());
    EXPECT_EQ(press(editor, code), Result::Editing);
    EXPECT_FALSE(editor.insertMode()) << static_cast<int>(code);
  }
}

TEST(LineEditor, TabWritesBlanksToTheNextMultipleOf8) {
  LineEditor editor;
  press(editor, KeyCode::Tab);
  EXPECT_EQ(editor.answer(), std::string(8, ' '));
  type(editor, "abc");
  // The position is 11 and the next multiple of 8 is 16, so five blanks are written.
  press(editor, KeyCode::Tab);
  EXPECT_EQ(editor.answer(), std::string(8, ' ') + "abc" + std::string(5, ' '));
  EXPECT_EQ(editor.position(), 16u);

  // In overwrite mode the blanks replace what is there.
  press(editor, KeyCode::Home);
  // Nine moves from the start pass the eight blanks and the 'a', and stop on the 'b'.
  for (int i = 0; i < 9; ++i) {
    press(editor, KeyCode::Right);
  }
  // Seven blanks cover positions 9 to 15, "bc" included, so the length stays 16.
  press(editor, KeyCode::Tab);
  EXPECT_EQ(editor.answer(), std::string(8, ' ') + "a" + std::string(7, ' '));
  EXPECT_EQ(editor.position(), 16u);
}

TEST(LineEditor, TabStopsAt255Characters) {
  LineEditor editor;
  type(editor, std::string(250, 'a'));
  // The next multiple of 8 is 256, six blanks away, but only five fit. A shortened tab still
  // counts as taken; it is refused only when not one blank fits, as at 255 characters.
  EXPECT_EQ(press(editor, KeyCode::Tab), Result::Editing);
  EXPECT_EQ(editor.answer(), std::string(250, 'a') + std::string(5, ' '));
}

TEST(LineEditor, EndingIgnoredAndRefusedKeys) {
  LineEditor editor;
  type(editor, "ab");
  // With the position inside the answer, a later key that wrongly moves or erases would show in
  // the checks at the end.
  press(editor, KeyCode::Left);
  // Enter only reports Done: the answer and position stay, and the editor goes on taking keys.
  EXPECT_EQ(press(editor, KeyCode::Enter), Result::Done);
  EXPECT_EQ(editor.apply({KeyCode::OtherFunction, 5}), Result::Editing);
  EXPECT_EQ(press(editor, KeyCode::F1), Result::Editing);
  for (KeyCode code : {KeyCode::Up, KeyCode::Down, KeyCode::PageUp, KeyCode::PageDown}) {
    EXPECT_EQ(press(editor, code), Result::Refused) << static_cast<int>(code);
  }
  EXPECT_EQ(editor.apply({KeyCode::Control, 0x01}), Result::Refused);
  EXPECT_EQ(editor.answer(), "ab");
  EXPECT_EQ(editor.position(), 1u);
}

}  // namespace
}  // namespace hv
