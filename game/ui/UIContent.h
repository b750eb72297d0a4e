#pragma once
// The screens' component readers for content files (Indicator, PressFeedback).

/// Registers the readers of the UI folder's components.
void RegisterUIContent();
