// What the page holds between its requests, in one object that the modules import.

export const state = {
  lang: 'en',
  token: sessionStorage.getItem('ddhost-token') || '',
  connection: '',
  menu: null,
  dataset: 'live',  // the tree the shown menu belongs to: 'live' or 'offline'
  logSince: 0,
  diagnosticsSince: 0,
  running: false,
  trend: new Map(),  // variable name -> {label, unit, points: [{t, v}]}
  offlineSince: null,  // when the device was lost
  trendPaused: false,
  trendWindow: 120000,  // ms of the trend shown, up to the server's day of history
  deviceState: 'none',  // the device behind the live tree: none, connecting, uploading, online, ...
  methodLabels: {},  // method name -> the label its menu row shows
  compared: [],  // the differences to the file last compared with the device
  differences: [],  // those of them the download writes
};
