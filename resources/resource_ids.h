/* Resource numbers of the configuration tool, shared by the resource script
   and the code. Plain #defines: the resource compiler reads this file too. */
#ifndef ZV3_RESOURCE_IDS_H
#define ZV3_RESOURCE_IDS_H

#define ZV3_ICON_APPLICATION 1
#define ZV3_DIALOG_COMM_SETTINGS 1

/* Controls of the "MODBUS RTU" dialog. */
#define ZV3_COMM_BAUD 101
#define ZV3_COMM_PARITY 102
#define ZV3_COMM_ADDRESS 103

#endif
