// The file with the comments of all 800 questions.
#pragma once

// Reads Texts/comments.txt into the comment fields, once at start-up.
void LoadComments();
