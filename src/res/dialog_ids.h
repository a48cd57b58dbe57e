// The ids of the dialog templates and of their controls, shared by the
// templates (res/dialog_templates.cpp), the dialog procedures and the tests.
// Each dialog has its own block; the same number may stand in several dialogs.
#pragma once

#include "platform/win.h"
#include "settings/settings.h"

// ---- Dialog templates -------------------------------------------------------
constexpr UINT AboutDialogId = 106;
constexpr UINT SettingsDialogId = 129;
constexpr UINT CommentDialogId = 130;
constexpr UINT GotoDialogId = 134;
constexpr UINT ProgressDialogId = 135;
constexpr UINT TopicsDialogId = 136;
constexpr UINT SignsDialogId = 137;
constexpr UINT CommentWithSignsDialogId = 138;

constexpr UINT TicketsDialogId = 139;
constexpr UINT ExamResultDialogId = 140;

// A control that is never looked up (a label); relayout counts them.
constexpr int IDC_STATIC = 0xFFFF;

// ---- About (106) and comment (130): the text they show ------------------------
constexpr int IDC_MESSAGE_TEXT = 204;

// ---- Settings (129) ------------------------------------------------------------
// The options' own controls: their ids stand in the option table's rows.
constexpr int IDC_SHOW_COMMENTS_TRAINING = ControlOf(&SettingsRecord::ShowCommL);  // check boxes
constexpr int IDC_SHOW_COMMENTS_EXAM = ControlOf(&SettingsRecord::ShowCommE);
constexpr int IDC_SEQUENTIAL = ControlOf(&SettingsRecord::nSerialB);
constexpr int IDC_START_TICKET_BOX = ControlOf(&SettingsRecord::nBeg);  // "Начиная с"
constexpr int IDC_GO_TO_NEXT = ControlOf(&SettingsRecord::nGoToNext);
constexpr int IDC_ONLY_IF_RIGHT = ControlOf(&SettingsRecord::nGTNIfRight);
constexpr int IDC_SHUFFLE = ControlOf(&SettingsRecord::nShuffle);
constexpr int IDC_SHOW_RIGHT = ControlOf(&SettingsRecord::nShowRight);
constexpr int IDC_START_TICKET = ControlOf(&SettingsRecord::nBiletBeg);  // number edits, spins
constexpr int IDC_START_TICKET_SPIN = SpinControlOf(&SettingsRecord::nBiletBeg);
constexpr int IDC_EXAM_MINUTES = ControlOf(&SettingsRecord::time_max);
constexpr int IDC_EXAM_MINUTES_SPIN = SpinControlOf(&SettingsRecord::time_max);
constexpr int IDC_TEXT_SIZE = ControlOf(&SettingsRecord::nText);
constexpr int IDC_TEXT_SIZE_SPIN = SpinControlOf(&SettingsRecord::nText);
constexpr int IDC_RESOLUTION = ControlOf(&SettingsRecord::nVGA);  // drop-down list
// The labels.
constexpr int IDC_START_TICKET_UNIT = 1016;  // "билета"
constexpr int IDC_EXAM_MINUTES_LABEL = 1012;
constexpr int IDC_EXAM_MINUTES_UNIT = 1013;  // "мин."
constexpr int IDC_TEXT_SIZE_LABEL = 1022;
constexpr int IDC_RESOLUTION_LABEL = 1015;

// ---- Go to question (134) ---------------------------------------------------------
constexpr int IDC_GOTO_TICKET = 204;
constexpr int IDC_GOTO_TICKET_SPIN = 1014;
constexpr int IDC_GOTO_TICKET_LABEL = 1001;
constexpr int IDC_GOTO_QUESTION = 1004;
constexpr int IDC_GOTO_QUESTION_SPIN = 1017;
constexpr int IDC_GOTO_QUESTION_LABEL = 32770;

// ---- Progress (135) ----------------------------------------------------------------
// The grid of the 800 questions is a control of the program's own window class.
constexpr const char16_t* ProgressGridClass = u"MarvikProgressGrid";
constexpr int IDC_PROGRESS_GRID = 1030;
constexpr int IDC_PROGRESS_LEARNED = 1031;   // "Выучено %d из 800"
constexpr int IDC_PROGRESS_MISTAKES = 1032;  // the last exam's mistakes
constexpr int IDC_START_OVER = 1033;
constexpr int IDC_REPEAT_MISTAKES = 1034;
// The chart of the last exams, a control of its own window class too.
constexpr const char16_t* HistoryChartClass = u"MarvikHistoryChart";
constexpr int IDC_PROGRESS_HISTORY = 1035;
// The chance of passing today's exam, its weakest block, the questions never answered.
constexpr int IDC_PROGRESS_PASS = 1036;

// ---- Topics (136) ------------------------------------------------------------------
constexpr int IDC_TOPIC_LIST = 1040;

// The signs and markings dialog, and the comment dialog's way to it.
constexpr int IDC_SIGN_NUMBER = 1050;
constexpr int IDC_SIGN_FIND = 1051;
constexpr int IDC_SIGN_LIST = 1052;
constexpr int IDC_SIGN_PICTURE = 1053;
constexpr int IDC_SIGN_TEXT = 1054;
constexpr int IDC_COMMENT_SIGNS = 1055;

// ---- Tickets (139) ------------------------------------------------------------------
constexpr int IDC_TICKET_LIST = 1060;

// ---- Result of today's exam (140) -------------------------------------------------------
constexpr int IDC_RESULT_LIST = 1070;
constexpr int IDC_OPEN_IN_TRAINING = 1071;
