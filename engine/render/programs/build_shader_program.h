#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QOpenGLShaderProgram;

enum class ShaderStage { Vertex, Fragment };

// The text put before a shader's own source: "#version 130\n" on desktop
// OpenGL; on OpenGL ES "#version 300 es\n", followed for fragment shaders only
// by the precision lines of int, float and sampler2D.
QByteArray shaderSourcePrefix(ShaderStage stage, bool openGLES);

// The prefix followed by the shader's own text.
QByteArray assembleShaderSource(ShaderStage stage, bool openGLES, const QByteArray& body);

// Builds and links `program` from two enciphered shader resources, choosing
// the dialect from the current context; `editFragment`, when given, rewrites
// the fragment shader's text before it is compiled. Failures are written to
// the run log; true when the program linked.
bool buildShaderProgram(QOpenGLShaderProgram* program, const QString& vertexPath,
                        const QString& fragmentPath,
                        const std::function<QByteArray(const QByteArray&)>& editFragment = {});
