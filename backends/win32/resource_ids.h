// Numbers of the program's resources, shared by the resource script and the code.
#pragma once

// The clock icon comes first, so it is the program file's icon.
#define XIAOSHI_IDI_CLOCK 1
#define XIAOSHI_IDC_HAND 101
#define XIAOSHI_IDP_WINDOW 201
#define XIAOSHI_IDP_STRIP 202
#define XIAOSHI_IDP_MINIMISE 203
#define XIAOSHI_IDP_CLOSE 204
#define XIAOSHI_IDP_CALIBRATE 205
