// The templates and pictures live in the Qt resources this library carries.
