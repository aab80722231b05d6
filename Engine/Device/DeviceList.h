#pragma once
// The drive list and its notifications.

#include "Engine/Device/DeviceTypes.h"

// Finds the drives present now and follows later changes; always 0.
int DC_Init(double appKitVersion);
void DC_Term();

// A malloc'ed copy of every drive's descriptor in ascending deviceRef order; the caller frees
// it. 0 (and *list null) when there is no drive, list is null or memory runs out.
uint16_t DC_GetConnectedDeviceList(DC_Device** list);

// Where the drive sits, as its discovery names it (the bus place of a real drive, the
// emulator's id of an emulated one): what tells two drives of one model apart across runs.
// Copied NUL-terminated into `place`; -1171 for no drive, -1001 when it does not fit.
int16_t DC_GetDrivePlace(deviceRef ref, char* place, uint16_t size);

int DC_InstallListUpdateCallback(DC_ListUpdateCBProc fn, void* refcon);
int DC_InstallDiscChangedCallback(DC_DiscChangedCBProc fn, void* refcon);

// Calls every disc-changed callback on the calling thread before returning; always 0.
int DC_NotifyDiscChanged(deviceRef ref, int flag);

// False for the image-file pseudo device; true for read-only drives and unknown handles.
bool DC_MacX_IsPureReader(deviceRef ref);
