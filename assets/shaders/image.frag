// A world-space image: its colour (and sprite), filled horizontally from one side, fogged like the meshes.
in vec2 vUv;
in float vFog;

uniform vec4 uColor;
uniform float uFill;      // 0..1
uniform int uFillOrigin;  // 0: from the viewer's left, 1: from the right
uniform int uMirror;      // 1 when the image faces the viewer (its +X is on the viewer's left)
uniform int uUseTexture;
uniform sampler2D uTexture;
uniform vec3 uFogColor;

out vec4 fragColor;

void main() {
    float x = uMirror == 1 ? 1.0 - vUv.x : vUv.x;
    if (uFillOrigin == 0 ? x > uFill : x < 1.0 - uFill) discard;
    vec4 c = uColor;
    if (uUseTexture == 1) c *= texture(uTexture, vec2(x, vUv.y));
    fragColor = vec4(mix(c.rgb, uFogColor, vFog), c.a);
}
