#pragma once

// Whether a person can read a label's whole text, measured as the label draws it, for the suites
// that check screens after layout.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "graphics/TextRenderer.h"
#include "ui/UIFont.h"
#include "ui/UILabel.h"

// The label's frame holds its whole text: on one line no wider than the frame, or wrapped (by
// word or by character, as the label breaks) into no more lines than it allows, each inside the
// frame's width, all inside its height. A one-line label that is too narrow ends in an ellipsis,
// and a wrapped one too short is cut at its bottom: either hides part of the text.
inline ::testing::AssertionResult ShowsWholeText(const UILabel& label) {
  const gfx::FontSpec font =
      label.font() ? label.font()->Spec() : UIFont::systemFontOfSize(17)->Spec();
  const CGSize room = label.bounds().size;
  const CGSize line = gfx::MeasureText(label.text(), font);
  auto failure = [&](const std::string& why) {
    return ::testing::AssertionFailure()
           << "\"" << label.text() << "\" (" << line.width << " wide on one line) " << why
           << " in a label of " << room.width << " x " << room.height;
  };
  if (label.numberOfLines() == 1)
    return line.width <= room.width ? ::testing::AssertionSuccess() : failure("is cut");
  gfx::TextOptions wrapped;
  wrapped.wrap = label.lineBreakMode() == NSLineBreakMode::CharWrapping ? gfx::TextWrap::Char
                                                                        : gfx::TextWrap::Word;
  wrapped.width = room.width;
  const CGSize size = gfx::MeasureText(label.text(), font, wrapped);
  const double lineHeight = gfx::MeasureText("X", font).height;
  const long lines = std::lround(size.height / lineHeight);
  if (size.width > room.width) return failure("runs past the right edge");
  if (label.numberOfLines() > 0 && lines > label.numberOfLines())
    return failure("needs " + std::to_string(lines) + " lines");
  if (size.height > room.height) return failure("is cut at the bottom");
  return ::testing::AssertionSuccess();
}
