// The comments of all 800 questions, one line each, read once at start-up.
#include "bank/comments.h"

#include <cstdio>
#include <string>

#include "bank/question_bank.h"
#include "bank/question_loader.h"
#include "platform/device_seam.h"

void LoadComments() {
  WCHAR path[MAX_PATH];
  std::FILE* file = ContentPath(path, CommentsFileTail) ? _wfopen(path, u"r") : nullptr;
  if (!file) {
    MessageBoxW(MainWindow, u"Не могу загрузить файл комментариев. Комментария не будет.",
                u"Error", MB_ICONINFORMATION);
    return;
  }

  // One line per question, so a comment that is too long stays empty and the
  // rest keep their places; all such lines are reported together. After a
  // line beyond any bound nothing more is read: those comments stay empty.
  int tooLong = 0;
  int firstTicket = 0, firstQuestion = 0;
  int brokenTicket = 0, brokenQuestion = 0;
  for (int t = 1; t <= TicketCount; ++t) {
    for (int q = 1; q <= QuestionsPerTicket; ++q) {
      char* comment = QuestionBank[t][q].comment;
      if (brokenTicket) {
        comment[0] = 0;
        continue;
      }
      try {
        ReadContentField(file, comment, CommentFieldSize);
        continue;
      } catch (const ContentFileBroken&) {
        brokenTicket = t;
        brokenQuestion = q;
      } catch (const FieldCopyFault&) {
      }
      if (tooLong++ == 0) {
        firstTicket = t;
        firstQuestion = q;
      }
    }
  }
  std::fclose(file);

  if (tooLong > 0) {
    WCHAR message[200];
    const int size = sizeof message / sizeof message[0];
    FormatWide(message, size,
               "Слишком длинный комментарий к вопросу %d-%d (всего таких: %d). "
               "Эти комментарии будут пустыми.",
               firstTicket, firstQuestion, tooLong);
    std::u16string text = message;
    if (brokenTicket) {
      FormatWide(message, size,
                 " Файл дальше вопроса %d-%d не читается: следующие комментарии тоже "
                 "будут пустыми.",
                 brokenTicket, brokenQuestion);
      text += message;
    }
    MessageBoxW(MainWindow, text.c_str(), u"Ошибка", MB_ICONINFORMATION);
  }
}
