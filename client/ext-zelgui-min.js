/*
 * zelGUI client runtime, part 3 of 3: helpers of the individual controls.
 *
 * Loaded last among the framework's scripts (after jQuery and its plug-ins). Each control family
 * adds its client functions here in its own section, under the names the server emits:
 *   fields      _sfv_, _rfes_, _rsov_, _ffc_, _gkp_, _gkc_, _pss_, setFieldStyle, selectText
 *   layout      _ssz_, _sps_, _sdrg_, setElProp, setBodyProp, addToTab, initDraggable
 *   forms       _axy_, _shm_, _hde_, _cwk_, _dko_, zelFMask
 *   masks       zelMask, showMask, hideMask
 *   grids       _src_, _gcdi_, _ae_, _ce_, _cge_, _ccell_, _o2s_, _xl_, _getrno_, _fixmultis_,
 *               _gsr_, _gsc_, _srd_, _rndcll_, zelGridEditor, zelConfigColumns
 *   others      zelStop (timers), zelFmtObj, zelInpMaskObj (edits)
 * None of them exists yet; until then the answers that call them belong to features still to come.
 */
/* global Ext */
