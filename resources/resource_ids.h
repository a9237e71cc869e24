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

/* The sensor matching dialog and its controls: the curve's edits, the
   range's, and the text of the fit or of why it is refused. The edits'
   ids follow the curve's and range's order. */
#define ZV3_DIALOG_SENSOR_MATCH 2
#define ZV3_MATCH_R0 201
#define ZV3_MATCH_A 202
#define ZV3_MATCH_B 203
#define ZV3_MATCH_C 204
#define ZV3_MATCH_LOW 205
#define ZV3_MATCH_HIGH 206
#define ZV3_MATCH_FIT 207

#endif
