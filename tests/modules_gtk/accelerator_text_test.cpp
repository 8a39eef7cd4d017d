// Page accelerator text to GTK's syntax.
#include <gtest/gtest.h>

#include "modules/accelerator_text.h"

namespace {

using webshell::modules::gtk_accelerator_text;

// Names match in any letter case, and modifiers keep the order in which they were written. A
// letter key comes out in lower case even beside Shift, which is carried by the modifier alone.
TEST(AcceleratorText, PageNamesBecomeGtkNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+Shift+N", "<Control><Shift>n"},
      {"commandorcontrol+q", "<Control>q"},
      {"Ctrl+Alt+Delete", "<Control><Alt>Delete"},
      {"Shift+Ctrl+Ctrl+A", "<Shift><Control>a"},  // a repeated modifier counts once
      {"Super+Space", "<Super>space"},
      {"Alt+F4", "<Alt>F4"},
      {"F12", "F12"},
      {"Ctrl+=", "<Control>equal"},
      {"Ctrl+Plus", "<Control>plus"},
      {"Ctrl+PageDown", "<Control>Page_Down"},
      {"Option+Left", "<Alt>Left"},
      {"Ctrl+,", "<Control>comma"},
      {"Ctrl+\\", "<Control>backslash"},
      {"Ctrl+7", "<Control>7"},
  };
  for (const auto& [page, gtk] : cases) {
    auto converted = gtk_accelerator_text(page);
    // The assertion stops the test here, because reading the value of a failed conversion in the
    // next check would be invalid.
    ASSERT_TRUE(converted) << page << ": " << converted.error();
    EXPECT_EQ(*converted, gtk) << page;
  }
}

TEST(AcceleratorText, MalformedTextIsRefusedWithTheReason) {
  // The text is split at every plus sign, so "Ctrl++" ends in empty parts and the plus key has to
  // be written "Plus". The key comes last: in "A+Ctrl" anything after "A" counts as a second key,
  // even a modifier.
  const std::pair<const char*, const char*> cases[] = {
      {"", "is empty"},
      {"Ctrl+", "empty part"},
      {"+A", "empty part"},
      {"Ctrl++", "empty part"},
      {"Ctrl+Shift", "names no key"},
      {"Ctrl+A+B", "more than one key"},
      {"A+Ctrl", "more than one key"},
      {"Ctrl+Hyper", "\"Hyper\" is no key or modifier"},
      {"F0", "is no key"},
      {"F25", "is no key"},
      {"Ctrl+é", "is no key"},
      {"Ctrl+<Alt>a", "is no key"},  // GTK's own syntax is not let through
  };
  for (const auto& [page, text] : cases) {
    auto converted = gtk_accelerator_text(page);
    ASSERT_FALSE(converted) << page << " gave " << *converted;
    // Only a part of the message is compared, so its wording around that part may change.
    EXPECT_NE(converted.error().find(text), std::string::npos) << page << ": " << converted.error();
  }
}

}  // namespace
