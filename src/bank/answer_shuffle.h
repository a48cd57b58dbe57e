// Random order of the answers of a training question.
#pragma once

// Reorders the counted answer slots of the current record and sets RightSlot.
void ShuffleAnswers();
