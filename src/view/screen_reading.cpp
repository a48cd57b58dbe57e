// The screen in words. The parts follow the drawing: the title's texts, or the
// question box and the answer boxes with text, each named by its text and
// described by what the drawing adds (its number, a picture, green or red).
#include "view/screen_reading.h"

#include <cstdint>

#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/device_seam.h"
#include "settings/settings.h"
#include "study/screen_geometry.h"
#include "study/screen_records.h"
#include "study/study_state.h"
#include "view/painter.h"

namespace {

constexpr int WideSize = TextFieldSize;  // a whole question or answer text always fits

// What makes a screen another one: a title and a question, or two questions.
struct ScreenKey {
  bool question = false;
  std::int32_t dataReady = -1;
  StudyMode mode = Idle;
  std::uint16_t ticket = 0;
  std::uint16_t number = 0;
  std::int32_t examIndex = 0;
  std::uint32_t load = 0;  // a question loaded again is shown anew
  bool operator==(const ScreenKey&) const = default;
};

ScreenKey lastScreen;
bool screenTold = false;
int readerSlot = 0;  // the box the reader is on: 0 the question (or the title), 1..5 an answer
bool voiceMissingTold = false;
// A wrong answer in training with "Показывать правильный ответ" on: the green
// box that follows shows the right answer, it is no answer of the learner's.
bool rightShowingNext = false;

bool QuestionOnScreen() {
  return (StudyState.Mode == Training || StudyState.Mode == Exam) && StudyState.DataReady != 0;
}

const QuestionRecord* ShownRecord() {
  const int t = StudyState.CurrentTicket;
  const int q = StudyState.CurrentQuestion;
  if (t < 1 || t > TicketCount || q < 1 || q > QuestionsPerTicket) return nullptr;
  return &QuestionBank[t][q];
}

ScreenKey KeyOfScreen() {
  return {QuestionOnScreen(), StudyState.DataReady, StudyState.Mode, StudyState.CurrentTicket,
          StudyState.CurrentQuestion, StudyState.ExamIndex, QuestionLoads};
}

std::u16string WideOf(const char* cp1251) {
  WCHAR wide[WideSize];
  Cp1251ToWide(cp1251, wide, WideSize);
  return std::u16string(wide);
}

// The title's lines read as one text: its line breaks become spaces.
std::u16string OneLine(const char* cp1251) {
  std::u16string text;
  for (char16_t c : WideOf(cp1251)) {
    if (c == u'\r') continue;
    if (c == u'\n') {
      if (!text.empty() && text.back() != u' ') text += u' ';
      continue;
    }
    text += c;
  }
  return text;
}

std::u16string Number(int n) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n > 0);
  return digits;
}

// The box as drawn: its outline lies around the laid-out text rectangle.
RECT DrawnRect(int box) {
  const RECT& r = AnswerBoxes[box];
  return RECT{r.left - BoxInset, r.top - 1, r.right + BoxInset, r.bottom};
}

const char16_t* VerdictOf(COLORREF fill) {
  if (fill == RightColor) return u"правильно";
  if (fill == WrongColor) return u"неправильно";
  return nullptr;
}

void AddTitle(ScreenReading& reading) {
  const int s = ScaleFactor();
  const auto scaled = [s](const RECT& r) {
    return RECT{r.left * s, r.top * s, r.right * s, r.bottom * s};
  };
  reading.parts.push_back({ScreenPartRole::Text, OneLine(SplashText), u"", scaled(SplashTextRect)});
  if (StudyState.DataReady == 0)
    reading.parts.push_back(
        {ScreenPartRole::Text, OneLine(LoadingText), u"", scaled(LoadingTextRect)});
}

void AddQuestion(ScreenReading& reading, const QuestionRecord& record) {
  if (record.text[0] != '\0') {
    std::u16string about = u"Вопрос " + Number(StudyState.CurrentTicket) + u"-" +
                           Number(StudyState.CurrentQuestion);
    if (WideCompare(record.picture, u"EMPTY") != 0) about += u", с рисунком";
    reading.parts.push_back({ScreenPartRole::Question, WideOf(record.text), about, DrawnRect(0)});
  }
  for (int k = 1; k <= AnswerSlots; ++k) {
    if (record.answers[k][0] == '\0') continue;  // an empty slot is not drawn
    std::u16string about = u"Ответ " + Number(k);
    if (const char16_t* verdict = VerdictOf(ShownFill(k))) about += u", " + std::u16string(verdict);
    reading.parts.push_back(
        {ScreenPartRole::Answer, WideOf(record.answers[k]), about, DrawnRect(k), k});
  }
}

int PartOfSlot(const ScreenReading& reading, int slot) {
  for (std::size_t i = 0; i < reading.parts.size(); ++i) {
    const ScreenPart& part = reading.parts[i];
    if (slot == 0 ? part.role != ScreenPartRole::Answer : part.slot == slot)
      return static_cast<int>(i);
  }
  return -1;
}

bool EndsASentence(const std::u16string& text) {
  if (text.empty()) return true;
  const char16_t last = text.back();
  return last == u'.' || last == u'?' || last == u'!' || last == u':';
}

void SayAloud(const std::u16string& text, bool brief) {
  if (Settings.nSpeech != 1 || text.empty()) return;
  if (Speak(text, brief) || voiceMissingTold) return;
  voiceMissingTold = true;
  MessageBoxW(MainWindow, u"Озвучка недоступна: в системе нет русского голоса.", u"Озвучка",
              MB_OK | MB_ICONINFORMATION);
}

void Tell(ScreenChange change) {
  const ScreenReading reading = ReadScreen();
  TellScreenReaders(reading, change);
  if (change == ScreenChange::NewScreen && QuestionOnScreen())
    SayAloud(QuestionSpeech(reading), false);
}

}  // namespace

ScreenReading ReadScreen() {
  ScreenReading reading;
  const QuestionRecord* record = QuestionOnScreen() ? ShownRecord() : nullptr;
  if (!QuestionOnScreen())
    AddTitle(reading);
  else if (record)
    AddQuestion(reading, *record);
  reading.focus = PartOfSlot(reading, readerSlot);
  if (reading.focus < 0) reading.focus = PartOfSlot(reading, 0);
  return reading;
}

std::u16string QuestionSpeech(const ScreenReading& reading) {
  std::u16string speech;
  for (const ScreenPart& part : reading.parts) {
    if (!speech.empty()) speech += EndsASentence(speech) ? u" " : u". ";
    if (part.role == ScreenPartRole::Answer) {
      speech += u"Ответ " + Number(part.slot) + u": " + part.name;
      const std::size_t comma = part.description.find(u',');
      if (comma != std::u16string::npos) speech += u" —" + part.description.substr(comma + 1);
    } else {
      speech += part.name;
    }
  }
  if (!EndsASentence(speech)) speech += u".";
  return speech;
}

void ScreenPainted() {
  const ScreenKey key = KeyOfScreen();
  const bool fresh = !screenTold || !(key == lastScreen);
  lastScreen = key;
  screenTold = true;
  if (fresh) readerSlot = 0;
  rightShowingNext = false;
  Tell(fresh ? ScreenChange::NewScreen : ScreenChange::Redrawn);
}

void AnswerBoxShown(int box, COLORREF fill) {
  const char16_t* verdict = VerdictOf(fill);
  if (!verdict || box < 1 || box > AnswerSlots || !QuestionOnScreen()) return;
  if (fill == RightColor && rightShowingNext) {
    // The reader stays on the answer given; the voice adds which one was right.
    rightShowingNext = false;
    Tell(ScreenChange::Redrawn);
    SayAloud(u"Правильный ответ " + Number(box), true);
    return;
  }
  rightShowingNext = fill == WrongColor && StudyState.Mode == Training && Settings.nShowRight != 0;
  readerSlot = box;
  Tell(ScreenChange::Answered);
  SayAloud(fill == RightColor ? u"Правильно" : u"Неправильно", true);
}

void MarkerMoved() {
  rightShowingNext = false;
  if (!QuestionOnScreen()) return;
  readerSlot = TheAnswerCursor.selected;
  Tell(ScreenChange::Moved);
}

void ResetScreenReading() {
  lastScreen = {};
  screenTold = false;
  readerSlot = 0;
  voiceMissingTold = false;
  rightShowingNext = false;
}
