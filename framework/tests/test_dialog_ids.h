/* Resource numbers of the framework tests' dialog templates. */
#ifndef TEST_DIALOG_IDS_H
#define TEST_DIALOG_IDS_H

#define TEST_DIALOG_FULL 200
#define TEST_DIALOG_NO_CANCEL 201
#define TEST_DIALOG_TEXTS 202
#define TEST_DIALOG_MISSING 299

#define TEST_LIST 10
#define TEST_COMBO 11
#define TEST_EDIT 12
#define TEST_TEXT 13
#define TEST_MISSING_CONTROL 99

#endif
