#!/usr/bin/env bash
# Placeholder: the real setup script installs packages and lays out the client libraries.
exit 0
