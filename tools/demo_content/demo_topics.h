// The subjects of the demonstration questions: a question, its right answer,
// wrong answers to fill the other slots, a comment, and maybe a picture.
#pragma once

#include <string>
#include <vector>

#include "demo_pictures.h"

struct DemoTopic {
  std::string question;             // UTF-8, without the "demonstration" lead-in
  std::string right;
  std::vector<std::string> wrongs;  // at least four, so any key can be served
  std::string comment;
  PictureKind picture = PictureKind::None;
  int variant = 0;
};

// Topics that need their picture, and topics that stand on their text alone.
const std::vector<DemoTopic>& PictureTopics();
const std::vector<DemoTopic>& TextTopics();
